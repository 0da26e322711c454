/*
 * Holds an INI file as a list of classified lines, answers queries by scanning them and edits them
 * in place. The constructor splits the bytes and Classify gives each line its kind and name;
 * queries and edits then go by those two fields, reaching a section through SectionBodies or by
 * following the headers in order. Edits change m_lines only, so nothing reaches a file until the
 * caller takes the bytes from Serialize. Names are trimmed and compared without ASCII case
 * throughout.
 */
#include "profile/IniDocument.h"

#include <unordered_set>

#include "profile/IniLine.h"

namespace plat {
namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Bytes outside A-Z pass through unchanged, so UTF-8 sequences in names must match exactly and the
// locale plays no part.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
}  // namespace

bool IniDocument::EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The result is a view into s and lives no longer than its bytes. For " a b " b is 1 and e is 3,
// which gives the three characters "a b"; a text of blanks alone gives an empty view.
std::string_view IniDocument::Trim(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

IniDocument::Line IniDocument::Classify(std::string text, std::string end) {
  Line line;
  line.text = std::move(text);
  line.end = std::move(end);
  // Reads line.text, not the moved-from parameter. The names in read are views into that string,
  // so the name is copied before the line moves on: moving a short string can move its characters
  // too.
  const IniLine read = IniLine::Classify(line.text);
  if (read.kind == IniLine::Kind::Section) line.kind = LineKind::Section;
  if (read.kind == IniLine::Kind::Entry) line.kind = LineKind::Entry;
  line.name = std::string(read.name);
  return line;
}

IniDocument::IniDocument(std::string_view bytes) {
  // TakeMark also shortens bytes, so the loop starts at the first real character and the mark
  // never becomes part of a name.
  m_bom = IniLine::TakeMark(bytes);
  std::string_view text, end;
  for (size_t start = 0; start < bytes.size();) {
    start = IniLine::Next(bytes, start, text, end);
    m_lines.push_back(Classify(std::string(text), std::string(end)));
  }
}

// Each byte after the mark sits in exactly one text or end, a lone CR included, so joining them
// restores an unedited file.
std::string IniDocument::Serialize() const {
  std::string out;
  if (m_bom) out += kBom;
  for (const Line& l : m_lines) {
    out += l.text;
    out += l.end;
  }
  return out;
}

std::string_view IniDocument::NewLineEnd() const {
  size_t crlf = 0, lf = 0;
  for (const Line& l : m_lines) {
    if (l.end == "\r\n") ++crlf;
    else if (l.end == "\n") ++lf;
  }
  // Lines without an end count for neither side: two LF against one CRLF give LF, one against one
  // gives CRLF.
  return lf > crlf ? "\n" : "\r\n";
}

size_t IniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < m_lines.size() && m_lines[i].kind != LineKind::Section) ++i;
  return i;
}

// Bodies start after the header, so an empty section gives first == last. The pairs are indexes
// into m_lines and go stale once a line is inserted or removed.
std::vector<std::pair<size_t, size_t>> IniDocument::SectionBodies(std::string_view section) const {
  std::vector<std::pair<size_t, size_t>> bodies;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (m_lines[i].kind == LineKind::Section && EqualsNoCase(m_lines[i].name, section)) {
      bodies.emplace_back(i + 1, SectionEnd(i));
    }
  }
  return bodies;
}

std::optional<std::string> IniDocument::RawValue(std::string_view section, std::string_view key) const {
  const std::string_view k = Trim(key);
  for (auto [first, last] : SectionBodies(Trim(section))) {
    for (size_t i = first; i < last; ++i) {
      const Line& l = m_lines[i];
      if (l.kind == LineKind::Entry && EqualsNoCase(l.name, k)) {
        // An entry has an '=' and its key cannot contain one, so the first '=' ends the key: "a =
        // b=c" gives " b=c".
        return l.text.substr(l.text.find('=') + 1);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  std::optional<std::string> raw = RawValue(section, key);
  if (!raw) return raw;
  return std::string(IniLine::Unquote(*raw));
}

bool IniDocument::HasSection(std::string_view section) const { return !SectionBodies(Trim(section)).empty(); }

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const Line& l : m_lines) {
    // Compares folded names but returns the spelling in the file: [Main] followed by [MAIN] gives
    // just "Main".
    if (l.kind == LineKind::Section && seen.insert(IniLine::Fold(l.name)).second) names.push_back(l.name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> IniDocument::RawEntries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  std::unordered_set<std::string> seen;
  for (auto [first, last] : SectionBodies(Trim(section))) {
    for (size_t i = first; i < last; ++i) {
      const Line& l = m_lines[i];
      if (l.kind == LineKind::Entry && seen.insert(IniLine::Fold(l.name)).second) {
        entries.emplace_back(l.name, l.text.substr(l.text.find('=') + 1));
      }
    }
  }
  return entries;
}

std::vector<std::pair<std::string, std::string>> IniDocument::Entries(std::string_view section) const {
  auto entries = RawEntries(section);
  for (auto& e : entries) e.second = std::string(IniLine::Unquote(e.second));
  return entries;
}

// A line appended after one without an end would join it on the same physical line when
// serialized.
void IniDocument::EnsureLastLineEnded() {
  if (!m_lines.empty() && m_lines.back().end.empty()) m_lines.back().end = std::string(NewLineEnd());
}

bool IniDocument::Set(std::string_view sectionIn, std::string_view keyIn, std::string_view value) {
  const std::string_view section = Trim(sectionIn);
  const std::string_view key = Trim(keyIn);
  // Each refused form would read back as something else: "a=b" as a key would become key "a", a
  // leading '[' would make a header, a leading ';' a comment, and a ']' would cut the section name
  // short. The empty check comes first because front() needs a character.
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';') {
    return false;
  }
  // Taken as a copy before any edit, so that lines added below follow the file as it was read.
  const std::string end(NewLineEnd());
  const auto bodies = SectionBodies(section);
  for (auto [first, last] : bodies) {
    for (size_t i = first; i < last; ++i) {
      Line& l = m_lines[i];
      if (l.kind == LineKind::Entry && EqualsNoCase(l.name, key)) {
        // Kind, name and line end still hold, so just the text is rebuilt. Blanks around the old
        // key and value go: " Key = 1" set to 2 becomes "Key=2".
        l.text = l.name + "=" + std::string(value);
        return true;
      }
    }
  }
  Line entry = Classify(std::string(key) + "=" + std::string(value), end);
  if (!bodies.empty()) {
    // After the last non-blank line of the first section of that name.
    auto [first, last] = bodies.front();
    // Steps back over trailing blank lines so that the new entry joins its section and the gap
    // before the next header stays. With a body of [5, 8) holding "a=1" and two blank lines, at
    // becomes 6; in a body of blanks it stops at first, right below the header.
    size_t at = last;
    while (at > first && Trim(m_lines[at - 1].text).empty()) --at;
    if (at == m_lines.size()) EnsureLastLineEnded();
    if (at > 0 && m_lines[at - 1].end.empty()) m_lines[at - 1].end = end;
    m_lines.insert(m_lines.begin() + static_cast<long>(at), std::move(entry));
    return true;
  }
  EnsureLastLineEnded();
  // Sets the new section off with a blank line, unless the document is empty or already ends in
  // one.
  if (!m_lines.empty() && !Trim(m_lines.back().text).empty()) m_lines.push_back(Classify("", end));
  m_lines.push_back(Classify("[" + std::string(section) + "]", end));
  m_lines.push_back(std::move(entry));
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view keyIn) {
  const std::string_view key = Trim(keyIn);
  const std::string_view s = Trim(section);
  // Carries state from line to line, which works because RemoveLinesIf visits them in file order.
  // It starts false, so entries before the first header are kept.
  bool inSection = false;
  return RemoveLinesIf([&](const Line& l) {
    if (l.kind == LineKind::Section) inSection = EqualsNoCase(l.name, s);
    return inSection && l.kind == LineKind::Entry && EqualsNoCase(l.name, key);
  });
}

bool IniDocument::RemoveSection(std::string_view section) {
  const std::string_view s = Trim(section);
  return RemoveSectionsIf([s](std::string_view name) { return EqualsNoCase(name, s); });
}

}  // namespace plat
