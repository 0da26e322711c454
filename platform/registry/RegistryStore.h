#pragma once
// The per-user settings store that stands in for the registry: one INI-format file,
// $XDG_CONFIG_HOME/kelvast/registry.ini (default ~/.config/kelvast/registry.ini), whose sections
// are key paths such as "HKCU\Software\BRUNVELT Kelvast\Tarvion\Param". Key paths and value names
// match without regard to case; "HKEY_CURRENT_USER" may be written for "HKCU"; doubled and
// trailing backslashes are ignored.
//
// Values are stored as name=dword:0000002a (a 32-bit integer) or name="text" (with \\ \" \n \r
// \t escapes), so any text survives the round trip.
//
// Every change is a read-modify-write under an exclusive flock on "<file>.lock" beside the store,
// ending in an atomic replace of the file: concurrent processes never lose each other's values
// and a reader never sees half a file. The store, its lock, its temporaries and a folder it
// creates are readable by the user alone (0600, 0700); a store readable by others is closed to
// them on its next change.
//
// A read of a store that exists but cannot be read answers as an empty store would; callers that
// must tell the two apart (a value reported gone) ask IsReadable().
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class RegistryStore {
 public:
  enum class Type { Dword, String };
  struct Value {
    std::string name;
    Type type = Type::String;
    uint32_t dword = 0;
    std::string text;
  };

  // The user's store (path taken from the environment now).
  RegistryStore();
  // A store in the given file.
  explicit RegistryStore(std::string filePath);

  static std::string DefaultPath();
  // "HKCU\Software\<company>\<application>\<section>": where the programs' profile settings live.
  static std::string AppKey(const std::string& company, const std::string& application,
                            const std::string& section);

  const std::string& path() const { return m_path; }
  // True when the store can be read now, or does not exist (an empty store). False when it is
  // there but cannot be read (permissions, a folder in its place, a read error).
  bool IsReadable() const;

  std::optional<uint32_t> GetDword(const std::string& key, const std::string& name) const;
  std::optional<std::string> GetString(const std::string& key, const std::string& name) const;
  std::optional<Value> GetValue(const std::string& key, const std::string& name) const;
  bool KeyExists(const std::string& key) const;
  // Values of a key in stored order.
  std::vector<Value> EnumValues(const std::string& key) const;
  // Names of the immediate subkeys of key (each once, first spelling), in stored order.
  std::vector<std::string> EnumSubKeys(const std::string& key) const;

  // Writes create the key. False when the store cannot be written, the key is empty or holds ']'
  // or a line break, or the name is empty or holds '=', a line break or starts with '['.
  bool SetDword(const std::string& key, const std::string& name, uint32_t value);
  bool SetString(const std::string& key, const std::string& name, const std::string& value);
  // An empty key with no values (as creating a registry key does).
  bool CreateKey(const std::string& key);
  // True when the value existed and was removed.
  bool DeleteValue(const std::string& key, const std::string& name);
  // Removes the key and all its subkeys. True when anything was removed.
  bool DeleteKey(const std::string& key);

  static std::string NormalizeKey(const std::string& key);

 private:
  template <class Change>
  bool Modify(Change change, bool* changed = nullptr);
  std::string m_path;
};

}  // namespace plat
