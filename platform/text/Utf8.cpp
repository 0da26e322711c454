/*
 * Both functions walk the text with CharLength, which gives the number of bytes to step over and
 * is at least 1, so even broken text moves forward.
 */
#include "text/Utf8.h"

namespace plat {
namespace {
// Length of the character starting at text[i]; an invalid or truncated sequence counts as one.
size_t CharLength(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = 1;
  // C0 and C1 could only start overlong forms and F5 upward lies beyond U+10FFFF, so these step as
  // single bytes; E2 82 AC gives n = 3.
  if (c >= 0xF0 && c <= 0xF4) n = 4;
  else if (c >= 0xE0) n = (c <= 0xEF) ? 3 : 1;
  else if (c >= 0xC2) n = 2;
  if (n == 1 || i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}
}  // namespace

size_t Utf8Length(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
  return count;
}

std::string Utf8Prefix(std::string_view text, size_t maxChars, size_t maxBytes) {
  size_t i = 0;
  size_t chars = 0;
  while (i < text.size() && chars < maxChars) {
    const size_t n = CharLength(text, i);
    if (i + n > maxBytes) break;
    i += n;
    ++chars;
  }
  return std::string(text.substr(0, i));
}

}  // namespace plat
