#pragma once
// One line of an INI file as every reader of the files sees it, so that the document that is
// edited and the index that answers lookups can never read a file differently.
//  - The bytes may begin with a UTF-8 byte-order mark; lines end with LF or CRLF (a lone CR
//    belongs to the line); the last line may have no end.
//  - A line whose text, trimmed of blanks, begins with '[' is a section header: the name runs to
//    the first ']' (or the end of the line) and is trimmed.
//  - A line with '=' whose trimmed text does not begin with ';' is an entry when the text before
//    the first '=', trimmed, is not empty: that is the key, and the raw value is everything after
//    that '=' up to the line end.
//  - Every other line (blank, comment, no '=', empty key) carries nothing.
//  - Names compare without regard to ASCII case; of several entries or sections of one name the
//    first in the file counts (the readers search sections of one name in file order).
#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

struct IniLine {
  enum class Kind { Other, Section, Entry };
  Kind kind = Kind::Other;
  std::string_view name;   // section name or key, trimmed; a view into the text
  std::string_view value;  // an entry's raw value; a view into the text

  static IniLine Classify(std::string_view text);
  // A raw value as the readers give it: trimmed of blanks, then one pair of enclosing matching
  // quotes (" or ') removed.
  static std::string_view Unquote(std::string_view raw);
  // The name in ASCII lower case: names that compare equal without regard to case fold alike.
  static std::string Fold(std::string_view name);

  // Takes the byte-order mark off the front of bytes; true when there was one.
  static bool TakeMark(std::string_view& bytes);
  // The line of bytes that begins at start: its text (without line end) and its line end ("\r\n",
  // "\n" or "" for the last line). Returns where the next line begins (bytes.size() at the end).
  static size_t Next(std::string_view bytes, size_t start, std::string_view& text, std::string_view& end);
};

}  // namespace plat
