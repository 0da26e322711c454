/*
 * Maps registry-style keys and values onto sections and entries of one INI file. Reads look the
 * value up in what LoadStore returns and take no lock here; every change goes through Modify,
 * which locks, reads the file's current bytes, runs a callback on the parsed document and writes
 * only if the callback asks for it. Lookups and edits both pass key paths through NormalizeKey, so
 * different spellings reach the same section. EncodeString and Decode are the two halves of the
 * value format and must change together.
 */
#include "registry/RegistryStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unordered_set>

#include "fs/FileSystem.h"
#include "profile/IniDocument.h"
#include "profile/IniFileCache.h"
#include "profile/IniLine.h"

namespace plat {
namespace {

// The quotes keep blanks at the ends from being trimmed and a text such as dword:1 from being read
// back as a number; the escapes keep a value with line breaks on a single line.
std::string EncodeString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Gives nothing for a malformed dword, so GetValue reports such an entry as missing and EnumValues
// skips it.
std::optional<RegistryStore::Value> Decode(const std::string& name, const std::string& raw) {
  std::string_view v = IniDocument::Trim(raw);
  RegistryStore::Value value;
  value.name = name;
  // Tested before the quotes: an encoded text starts with a quote and so cannot match here.
  if (v.size() >= 6 && IniDocument::EqualsNoCase(v.substr(0, 6), "dword:")) {
    std::string digits(v.substr(6));
    char* end = nullptr;
    errno = 0;
    unsigned long n = std::strtoul(digits.c_str(), &end, 16);
    // "dword:0000002a" gives 42. The explicit bound is needed where unsigned long has 64 bits:
    // "dword:100000000" parses without error but does not fit.
    if (digits.empty() || *end != '\0' || errno != 0 || n > 0xFFFFFFFFul) return std::nullopt;
    value.type = RegistryStore::Type::Dword;
    value.dword = static_cast<uint32_t>(n);
    return value;
  }
  value.type = RegistryStore::Type::String;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
    v = v.substr(1, v.size() - 2);
    for (size_t i = 0; i < v.size(); ++i) {
      // A backslash at the very end has nothing to escape and is kept as it is.
      if (v[i] != '\\' || i + 1 == v.size()) {
        value.text += v[i];
        continue;
      }
      switch (v[++i]) {
        case 'n': value.text += '\n'; break;
        case 'r': value.text += '\r'; break;
        case 't': value.text += '\t'; break;
        default: value.text += v[i];
      }
    }
  } else {
    value.text = std::string(v);  // written by hand: taken as it stands
  }
  return value;
}

// A key the file can hold as a section header.
bool ValidKey(const std::string& normalizedKey) {
  return !normalizedKey.empty() && normalizedKey.find_first_of("]\r\n") == std::string::npos;
}

// Refuses names that would not read back as the same entry: '=' would end the name early, a
// leading '[' or ';' would make the line something else, and blanks at the ends would be trimmed.
bool ValidName(const std::string& name) {
  return !name.empty() && name.find_first_of("=\r\n") == std::string::npos && name.front() != '[' &&
         name.front() != ';' && IniDocument::Trim(name) == name;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IniDocument::EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// The store as last read; a store that cannot be read answers as an empty one.
std::shared_ptr<const IniLookup> LoadStore(const std::string& path) {
  if (auto ini = IniFileCache::Get(path)) return ini;
  static const auto empty = std::make_shared<const IniLookup>(std::string());
  return empty;
}

}  // namespace

RegistryStore::RegistryStore() : m_path(DefaultPath()) {}

RegistryStore::RegistryStore(std::string filePath) : m_path(std::move(filePath)) {}

// A relative XDG_CONFIG_HOME is passed over in favour of HOME; /tmp serves only when neither is
// usable.
std::string RegistryStore::DefaultPath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = JoinPath(home, ".config");
  } else {
    base = "/tmp";
  }
  return JoinPath(JoinPath(base, "kelvast"), "registry.ini");
}

std::string RegistryStore::AppKey(const std::string& company, const std::string& application,
                                  const std::string& section) {
  return "HKCU\\Software\\" + company + "\\" + application + "\\" + section;
}

std::string RegistryStore::NormalizeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == '\\') out.pop_back();
  const std::string_view longRoot = "HKEY_CURRENT_USER";
  // The root must end the path or be followed by a backslash, so HKEY_CURRENT_USERS is left alone.
  if (StartsWithNoCase(out, longRoot) && (out.size() == longRoot.size() || out[longRoot.size()] == '\\')) {
    out = "HKCU" + out.substr(longRoot.size());
  }
  return out;
}

// True also when the change asked for no write. *changed is set before the write, so a caller
// needs both it and the return value to know that something was really altered.
template <class Change>
bool RegistryStore::Modify(Change change, bool* changed) {
  // The store holds the access digests: its folder, the store, its lock and its temporaries are
  // for the user alone.
  const std::string folder = DirName(m_path);
  if (!IsDirectory(folder)) {
    if (!CreateDirectories(folder)) return false;
    ::chmod(folder.c_str(), 0700);
  }
  // The lock is a file of its own because the store is replaced by a rename: a lock on the store
  // would stay with the old file while another process locked the new one.
  const std::string lockPath = m_path + ".lock";
  int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return false;
  int rc;
  do {
    rc = ::flock(lockFd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  bool ok = false;
  if (rc == 0) {
    std::string bytes;
    const bool exists = ReadWholeFile(m_path, bytes);
    // Only a missing file counts as an empty store. After any other read error the change is
    // refused, as writing would replace the unread contents.
    if (exists || errno == ENOENT) {
      IniDocument doc(bytes);
      bool did = change(doc);
      if (changed) *changed = did;
      // A store an earlier version made readable by others is closed to them on its next change.
      struct stat st;
      // Keeps the owner's bits only: 0644 becomes 0600.
      if (did && exists && ::stat(m_path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(m_path.c_str(), st.st_mode & 0700);
      ok = !did || WriteFileAtomic(m_path, doc.Serialize(), 0600);
    }
  }
  ::close(lockFd);  // releases the lock
  return ok;
}

// Tells a missing store from an unreadable one by errno, so nothing may run between the Get and
// the test.
bool RegistryStore::IsReadable() const { return IniFileCache::Get(m_path) != nullptr || errno == ENOENT; }

std::optional<RegistryStore::Value> RegistryStore::GetValue(const std::string& key, const std::string& name) const {
  const auto found = LoadStore(m_path)->Find(NormalizeKey(key), name);
  if (!found) return std::nullopt;
  return Decode(std::string(found->first), std::string(found->second));  // the name as stored
}

// The stored type must match; a text holding digits is not converted.
std::optional<uint32_t> RegistryStore::GetDword(const std::string& key, const std::string& name) const {
  auto v = GetValue(key, name);
  if (!v || v->type != Type::Dword) return std::nullopt;
  return v->dword;
}

std::optional<std::string> RegistryStore::GetString(const std::string& key, const std::string& name) const {
  auto v = GetValue(key, name);
  if (!v || v->type != Type::String) return std::nullopt;
  return v->text;
}

// A key also exists when only a subkey has a section: [HKCU\Software\A] is enough for
// HKCU\Software.
bool RegistryStore::KeyExists(const std::string& key) const {
  const std::string k = NormalizeKey(key);
  const auto store = LoadStore(m_path);
  if (store->HasSection(k)) return true;
  // The backslash keeps HKCU\Soft from matching HKCU\Software.
  const std::string prefix = k + "\\";
  for (const auto& s : store->SectionNames()) {
    if (StartsWithNoCase(s, prefix)) return true;
  }
  return false;
}

std::vector<RegistryStore::Value> RegistryStore::EnumValues(const std::string& key) const {
  std::vector<Value> values;
  for (auto& [name, raw] : LoadStore(m_path)->RawEntries(NormalizeKey(key))) {
    if (auto v = Decode(name, raw)) values.push_back(std::move(*v));
  }
  return values;
}

// Derives children from the section names, so a child needs no section of its own: under
// HKCU\Software, the sections HKCU\Software\A\X and HKCU\Software\a give the single name A.
std::vector<std::string> RegistryStore::EnumSubKeys(const std::string& key) const {
  const std::string prefix = NormalizeKey(key) + "\\";
  std::vector<std::string> subs;
  std::unordered_set<std::string> seen;
  for (const auto& s : LoadStore(m_path)->SectionNames()) {
    if (!StartsWithNoCase(s, prefix)) continue;
    std::string rest = NormalizeKey(s.substr(prefix.size()));
    std::string child = rest.substr(0, rest.find('\\'));
    // The folded spelling is used only to spot duplicates; the returned name keeps the case of its
    // first appearance.
    if (!child.empty() && seen.insert(IniLine::Fold(child)).second) subs.push_back(std::move(child));
  }
  return subs;
}

bool RegistryStore::SetDword(const std::string& key, const std::string& name, uint32_t value) {
  const std::string k = NormalizeKey(key);
  if (!ValidName(name) || !ValidKey(k)) return false;
  char text[16];
  // Always eight digits, so 42 is stored as dword:0000002a; with the terminator that takes 15 of
  // the 16 bytes.
  std::snprintf(text, sizeof text, "dword:%08x", value);
  return Modify([&](IniDocument& doc) { return doc.Set(k, name, text); });
}

bool RegistryStore::SetString(const std::string& key, const std::string& name, const std::string& value) {
  const std::string k = NormalizeKey(key);
  if (!ValidName(name) || !ValidKey(k)) return false;
  const std::string encoded = EncodeString(value);
  return Modify([&](IniDocument& doc) { return doc.Set(k, name, encoded); });
}

bool RegistryStore::CreateKey(const std::string& key) {
  const std::string k = NormalizeKey(key);
  if (!ValidKey(k)) return false;
  return Modify([&](IniDocument& doc) {
    // An existing key needs no write, and Modify then reports success.
    if (doc.HasSection(k)) return false;
    // A section with one entry, removed again: leaves the header alone.
    doc.Set(k, "@", "");
    doc.RemoveKey(k, "@");
    return true;
  });
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  const std::string k = NormalizeKey(key);
  bool changed = false;
  // Modify succeeds even when there was nothing to remove, hence the second test.
  return Modify([&](IniDocument& doc) { return doc.RemoveKey(k, name); }, &changed) && changed;
}

bool RegistryStore::DeleteKey(const std::string& key) {
  const std::string k = NormalizeKey(key);
  if (k.empty()) return false;
  bool changed = false;
  return Modify(
             [&](IniDocument& doc) {
               return doc.RemoveSectionsIf([&](std::string_view s) {
                 // The added backslash limits the match to real subkeys: deleting HKCU\A spares
                 // HKCU\AB.
                 return IniDocument::EqualsNoCase(s, k) || StartsWithNoCase(s, k + "\\");
               });
             },
             &changed) &&
         changed;
}

}  // namespace plat
