#pragma once
// An INI file parsed once for lookups: every answer is the one IniDocument gives for the same
// bytes (the reading rules are IniLine's), but a lookup costs a hash probe instead of a pass over
// the file, and building it is one pass. Read-only and immutable, so threads may share one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat {

class IniLookup {
 public:
  explicit IniLookup(std::string bytes);
  IniLookup(const IniLookup&) = delete;  // the index points into its own bytes
  IniLookup& operator=(const IniLookup&) = delete;

  // The bytes it was built from.
  const std::string& bytes() const { return m_bytes; }

  // The first entry of the key in the sections of that name (searched in file order): the key as
  // spelled in the file and its raw value.
  std::optional<std::pair<std::string_view, std::string_view>> Find(std::string_view section,
                                                                    std::string_view key) const;
  // As IniDocument's functions of the same names.
  std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::pair<std::string, std::string>> RawEntries(std::string_view section) const;
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
  // The keys of RawEntries alone, as views into bytes().
  std::vector<std::string_view> Keys(std::string_view section) const;

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Entry {
    std::string_view key, value;
    uint32_t group;
  };
  // Sections of one name (without regard to case) form a group; the group's sections are chained
  // in file order.
  struct Section {
    std::string_view name;
    size_t firstEntry = 0, endEntry = 0;
    uint32_t nextOfGroup = kNone;
  };
  struct Group {
    uint32_t firstSection = kNone, lastSection = kNone;
  };

  uint32_t GroupOf(std::string_view section) const;
  // The first entry of key in the group, or kNone.
  uint32_t FirstEntry(uint32_t group, std::string_view key) const;
  static uint64_t Hash(uint32_t group, std::string_view key);
  // Whether a taken slot holds the entry of key in group.
  bool SameKey(uint64_t slot, uint64_t hash, uint32_t group, std::string_view key) const;
  void IndexKeys();
  template <class Visit>
  void ForEachFirstEntry(std::string_view section, Visit visit) const;

  std::string m_bytes;
  std::vector<Entry> m_entries;     // in file order; entries before any section are in none
  std::vector<Section> m_sections;  // in file order
  std::vector<Group> m_groups;      // in the order their names first appear
  std::unordered_map<std::string, uint32_t> m_groupOfName;  // folded name -> group
  // Open addressing: the upper half of the key's hash beside the entry index + 1; 0 is free.
  static constexpr uint64_t kHashBits = 0xFFFFFFFF00000000ull;
  std::vector<uint64_t> m_slots;
};

}  // namespace plat
