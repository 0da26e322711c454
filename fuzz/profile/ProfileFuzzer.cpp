// Arbitrary bytes as an INI file: reading, changing and deleting entries must never crash, an
// unchanged document must come back byte for byte, a written value must read back, and the
// lookup index must answer every read as the document does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "profile/IniDocument.h"
#include "profile/IniLookup.h"
#include "text/Utf8.h"

namespace {
void Check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  plat::IniDocument doc(bytes);
  Check(doc.Serialize() == bytes);

  // Names taken from the file itself, so the lookups hit.
  const auto sections = doc.SectionNames();
  std::string section = sections.empty() ? "S" : sections[size % sections.size()];
  const auto entries = doc.Entries(section);
  std::string key = entries.empty() ? "k" : entries[(size / 2) % entries.size()].first;

  const plat::IniLookup lookup{std::string(bytes)};
  Check(lookup.SectionNames() == sections);
  for (const auto& s : sections) {
    Check(lookup.HasSection(s));
    const auto raw = doc.RawEntries(s);
    Check(lookup.RawEntries(s) == raw && lookup.Entries(s) == doc.Entries(s));
    for (const auto& [k, v] : raw) Check(lookup.Value(s, k) == doc.Value(s, k) && lookup.RawValue(s, k) == v);
  }
  Check(lookup.Value(section, "k") == doc.Value(section, "k") && lookup.HasSection("S") == doc.HasSection("S"));

  for (const auto& e : entries) {
    auto v = doc.Value(section, e.first);
    Check(v.has_value());
    const std::string cut = plat::Utf8Prefix(*v, size % 17, size % 13);
    Check(cut.size() <= v->size() && v->compare(0, cut.size(), cut) == 0);
  }

  const std::string value = "v" + std::to_string(size);
  if (doc.Set(section, key, value)) {
    Check(doc.Value(section, key) == value);
    plat::IniDocument again(doc.Serialize());
    Check(again.Value(section, key) == value);
    for (const auto& other : sections) {
      if (!plat::IniDocument::EqualsNoCase(other, section)) Check(again.Entries(other) == doc.Entries(other));
    }
  }
  doc.Set("New Section", "key", " spaced value ");
  Check(plat::IniDocument(doc.Serialize()).Value("new section", "KEY") == "spaced value");
  doc.RemoveKey(section, key);
  Check(!doc.RawValue(section, key).has_value());
  doc.RemoveSection(section);
  Check(!doc.HasSection(section));
  return 0;
}
