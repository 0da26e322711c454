/*
 * Splits INI bytes into lines and decides what each line means. A reader calls TakeMark once, then
 * Next repeatedly from the offset it returned last, and passes each text to Classify. Names,
 * values and line ends come back as views, so the bytes must outlive them.
 */
#include "profile/IniLine.h"

#include "profile/IniDocument.h"

namespace plat {
namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}  // namespace

IniLine IniLine::Classify(std::string_view text) {
  IniLine line;
  const std::string_view t = IniDocument::Trim(text);
  if (t.empty() || t[0] == ';') return line;
  if (t[0] == '[') {
    const size_t close = t.find(']');
    line.kind = Kind::Section;
    // The length leaves out both brackets: in "[ab]" close is 3 and two characters are taken.
    // Without a ']' the rest of the line is the name.
    line.name = IniDocument::Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return line;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  const std::string_view key = IniDocument::Trim(t.substr(0, eq));
  if (key.empty()) return line;
  line.kind = Kind::Entry;
  line.name = key;
  // Blanks before the key hold no '=': the first '=' of the text is the one found.
  line.value = text.substr(text.find('=') + 1);
  return line;
}

std::string_view IniLine::Unquote(std::string_view raw) {
  std::string_view v = IniDocument::Trim(raw);
  // The size check keeps a lone quote, which is its own first and last character, from being taken
  // as a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

std::string IniLine::Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool IniLine::TakeMark(std::string_view& bytes) {
  if (bytes.substr(0, kBom.size()) != kBom) return false;
  bytes.remove_prefix(kBom.size());
  return true;
}

size_t IniLine::Next(std::string_view bytes, size_t start, std::string_view& text, std::string_view& end) {
  const size_t lf = bytes.find('\n', start);
  if (lf == std::string_view::npos) {
    text = bytes.substr(start);
    end = {};
    return bytes.size();
  }
  // When the LF is the line's first byte there is no byte of this line before it, and at offset 0
  // the index would wrap.
  const bool crlf = lf > start && bytes[lf - 1] == '\r';
  text = bytes.substr(start, (crlf ? lf - 1 : lf) - start);
  end = bytes.substr(crlf ? lf - 1 : lf, crlf ? 2 : 1);
  return lf + 1;
}

}  // namespace plat
