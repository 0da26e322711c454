#pragma once
// An INI file held as its lines, so that a change rewrites only the lines it touches: every other
// line keeps its bytes and its line end. Section and key names match without regard to (ASCII)
// case; the first match wins (the reading rules are IniLine's). The private-profile functions and
// the registry store make every change through it; their reads go through IniLookup.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class IniDocument {
 public:
  IniDocument() = default;
  // Parses raw file bytes: an optional UTF-8 byte-order mark, lines ended by CRLF or LF.
  explicit IniDocument(std::string_view bytes);

  // The file bytes again: unchanged lines exactly as read, the mark kept.
  std::string Serialize() const;

  // The value of the first key of that name in a section of that name (sections of one name are
  // searched in file order), raw: the text after '=' with the line end removed, not trimmed.
  std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;
  // The same, trimmed of blanks, enclosing matching quotes (" or ') removed.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

  bool HasSection(std::string_view section) const;
  // Section names in file order, each once (first spelling).
  std::vector<std::string> SectionNames() const;
  // Keys of a section with trimmed values, in file order, each key once (first wins).
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;
  // Same with the raw values.
  std::vector<std::pair<std::string, std::string>> RawEntries(std::string_view section) const;

  // Sets key=value: the first existing line of the key is replaced ("key=value", the key as
  // spelled in the file), else a line is added after the last entry of the first section of that
  // name, else the section is added at the end. False when the names or value cannot be stored
  // in an INI line (line breaks, '=' in a key, ']' in a section, empty key or section).
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  // Removes every line of the key in sections of that name. True when one was removed.
  bool RemoveKey(std::string_view section, std::string_view key);
  // Removes every section of that name with its lines. True when one was removed.
  bool RemoveSection(std::string_view section);
  // Removes every section whose name the predicate accepts.
  template <class Pred>
  bool RemoveSectionsIf(Pred pred);

  bool hasBom() const { return m_bom; }
  // The line end that new lines take: the file's dominant one, CRLF for a new file or a tie.
  std::string_view NewLineEnd() const;

  static bool EqualsNoCase(std::string_view a, std::string_view b);
  static std::string_view Trim(std::string_view s);

 private:
  enum class LineKind { Other, Section, Entry };
  struct Line {
    std::string text;  // without line end
    std::string end;   // "\r\n", "\n" or "" (last line without end)
    LineKind kind = LineKind::Other;
    std::string name;  // section name or key, trimmed
  };
  static Line Classify(std::string text, std::string end);
  // Index ranges [first, last) of the bodies of the sections of that name.
  std::vector<std::pair<size_t, size_t>> SectionBodies(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  void EnsureLastLineEnded();
  // Removes the lines the predicate accepts, visited in file order. True when one was removed.
  template <class Pred>
  bool RemoveLinesIf(Pred pred);

  bool m_bom = false;
  std::vector<Line> m_lines;
};

template <class Pred>
bool IniDocument::RemoveLinesIf(Pred pred) {
  // One pass that keeps the lines in order: removing many lines costs no more than one.
  size_t kept = 0;
  for (size_t i = 0; i < m_lines.size(); ++i) {
    if (pred(std::as_const(m_lines[i]))) continue;
    if (kept != i) m_lines[kept] = std::move(m_lines[i]);
    ++kept;
  }
  const bool removed = kept != m_lines.size();
  m_lines.resize(kept);
  return removed;
}

template <class Pred>
bool IniDocument::RemoveSectionsIf(Pred pred) {
  bool inRemoved = false;
  return RemoveLinesIf([&](const Line& l) {
    if (l.kind == LineKind::Section) inRemoved = pred(std::string_view(l.name));
    return inRemoved;
  });
}

}  // namespace plat
