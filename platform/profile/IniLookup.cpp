/*
 * Parses a file once into entries, sections and groups, then answers key lookups through a hash
 * table. The constructor fills the three lists in file order and IndexKeys builds the table over
 * them; a query turns the section name into a group with GroupOf and probes for group and key
 * together. Listings walk the group's chain of sections and ask the same table which entry of a
 * key comes first. Names and values are views into m_bytes, so what Find and Keys return lasts no
 * longer than the lookup.
 */
#include "profile/IniLookup.h"

#include "profile/IniDocument.h"
#include "profile/IniLine.h"

namespace plat {

IniLookup::IniLookup(std::string bytes) : m_bytes(std::move(bytes)) {
  // Views the member, not the parameter, whose contents have been moved away.
  std::string_view all(m_bytes);
  IniLine::TakeMark(all);
  // One more than the number of LFs is an upper limit for the entries, as a line yields at most
  // one, so m_entries does not grow during the parse.
  size_t lines = 1;
  for (size_t at = all.find('\n'); at != std::string_view::npos; at = all.find('\n', at + 1)) ++lines;
  m_entries.reserve(lines);
  std::string_view text, end;
  uint32_t currentGroup = kNone;
  for (size_t start = 0; start < all.size();) {
    start = IniLine::Next(all, start, text, end);
    const IniLine line = IniLine::Classify(text);
    if (line.kind == IniLine::Kind::Section) {
      // A section's end is known only when the next header appears; the last one is closed after
      // the loop.
      if (!m_sections.empty()) m_sections.back().endEntry = m_entries.size();
      // A repeated name finds its old group and the new number goes unused. With [A], [B], [a] the
      // groups are 0, 1, 0.
      const auto [it, added] = m_groupOfName.try_emplace(IniLine::Fold(line.name), static_cast<uint32_t>(m_groups.size()));
      if (added) m_groups.emplace_back();
      currentGroup = it->second;
      Group& group = m_groups[currentGroup];
      const auto index = static_cast<uint32_t>(m_sections.size());
      m_sections.push_back({line.name, m_entries.size(), m_entries.size(), kNone});
      // Links the group's previous section to this one, so [A], [B], [a] chains section 0 to
      // section 2.
      if (group.lastSection != kNone) m_sections[group.lastSection].nextOfGroup = index;
      if (group.firstSection == kNone) group.firstSection = index;
      group.lastSection = index;
    } else if (line.kind == IniLine::Kind::Entry && currentGroup != kNone) {
      m_entries.push_back({line.name, line.value, currentGroup});
    }
  }
  if (!m_sections.empty()) m_sections.back().endEntry = m_entries.size();
  IndexKeys();
}

// Folds case while hashing, so keys that EqualsNoCase accepts hash alike without a folded copy.
// The group goes into the start value, which spreads one key used in many sections; the last shift
// brings upper bits down to the low ones that pick the slot.
uint64_t IniLookup::Hash(uint32_t group, std::string_view key) {
  uint64_t h = 1469598103934665603ull ^ (uint64_t{group} * 0x9E3779B97F4A7C15ull);
  for (char c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// The table is a power of two, so the mask can replace a division, and at most half full, so a
// probe always meets a free slot and ends. Twenty entries need 40 slots and get 64.
void IniLookup::IndexKeys() {
  size_t size = 16;
  while (size < 2 * m_entries.size()) size *= 2;
  m_slots.assign(size, 0);
  const size_t mask = size - 1;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const Entry& e = m_entries[i];
    const uint64_t hash = Hash(e.group, e.key);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const uint64_t held = m_slots[slot];
      if (held == 0) {
        // Entry 0 is stored as 1 in the lower half, which keeps a taken slot from ever being 0.
        m_slots[slot] = (hash & kHashBits) | (i + 1);
        break;
      }
      // Entries go in by file order, so a duplicate finds the earlier one in place and is left out
      // of the table.
      if (SameKey(held, hash, e.group, e.key)) break;  // the first stays
    }
  }
}

bool IniLookup::SameKey(uint64_t slot, uint64_t hash, uint32_t group, std::string_view key) const {
  if ((slot & kHashBits) != (hash & kHashBits)) return false;
  // Different keys can share the upper hash bits, so the group and the key text decide.
  const Entry& e = m_entries[(slot & ~kHashBits) - 1];
  return e.group == group && IniDocument::EqualsNoCase(e.key, key);
}

uint32_t IniLookup::GroupOf(std::string_view section) const {
  const auto it = m_groupOfName.find(IniLine::Fold(IniDocument::Trim(section)));
  return it == m_groupOfName.end() ? kNone : it->second;
}

uint32_t IniLookup::FirstEntry(uint32_t group, std::string_view key) const {
  const size_t mask = m_slots.size() - 1;
  const uint64_t hash = Hash(group, key);
  // Must probe exactly as IndexKeys does; a free slot proves the key absent because slots are
  // never emptied.
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t held = m_slots[slot];
    if (held == 0) return kNone;
    if (SameKey(held, hash, group, key)) return static_cast<uint32_t>((held & ~kHashBits) - 1);
  }
}

std::optional<std::pair<std::string_view, std::string_view>> IniLookup::Find(std::string_view section,
                                                                             std::string_view key) const {
  const uint32_t group = GroupOf(section);
  if (group == kNone) return std::nullopt;
  const uint32_t entry = FirstEntry(group, IniDocument::Trim(key));
  if (entry == kNone) return std::nullopt;
  return std::make_pair(m_entries[entry].key, m_entries[entry].value);
}

std::optional<std::string> IniLookup::RawValue(std::string_view section, std::string_view key) const {
  const auto found = Find(section, key);
  if (!found) return std::nullopt;
  return std::string(found->second);
}

std::optional<std::string> IniLookup::Value(std::string_view section, std::string_view key) const {
  const auto found = Find(section, key);
  if (!found) return std::nullopt;
  return std::string(IniLine::Unquote(found->second));
}

bool IniLookup::HasSection(std::string_view section) const { return GroupOf(section) != kNone; }

std::vector<std::string> IniLookup::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(m_groups.size());
  // The first section of the group supplies the spelling, and the order of the groups is that of
  // first appearance.
  for (const Group& g : m_groups) names.emplace_back(m_sections[g.firstSection].name);
  return names;
}

template <class Visit>
void IniLookup::ForEachFirstEntry(std::string_view section, Visit visit) const {
  const uint32_t group = GroupOf(section);
  if (group == kNone) return;
  for (uint32_t s = m_groups[group].firstSection; s != kNone; s = m_sections[s].nextOfGroup) {
    for (size_t i = m_sections[s].firstEntry; i < m_sections[s].endEntry; ++i) {
      // The table holds the first entry of a key in the group, so a later duplicate gets another
      // index back and is skipped, even when it stands in a different section of the chain.
      if (FirstEntry(group, m_entries[i].key) == i) visit(m_entries[i]);
    }
  }
}

std::vector<std::pair<std::string, std::string>> IniLookup::RawEntries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  ForEachFirstEntry(section, [&](const Entry& e) { entries.emplace_back(e.key, e.value); });
  return entries;
}

std::vector<std::string_view> IniLookup::Keys(std::string_view section) const {
  std::vector<std::string_view> keys;
  ForEachFirstEntry(section, [&](const Entry& e) { keys.push_back(e.key); });
  return keys;
}

std::vector<std::pair<std::string, std::string>> IniLookup::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  ForEachFirstEntry(section, [&](const Entry& e) { entries.emplace_back(e.key, IniLine::Unquote(e.value)); });
  return entries;
}

}  // namespace plat
