#pragma once
// A printf-style formatter for format strings that come from outside the program (language files).
// The caller passes typed arguments; the format is filled only when its conversions match them in
// number and kind. Otherwise the text comes back as it stands, unfilled, so a wrong language file
// shows its raw text instead of reading arguments that are not there.
//
// Accepted: %d %i %u %x %X %o %c (integer arguments), %f %F %e %E %g %G (double), %s (text),
// flags "-+ #0", a width and a precision given as digits or as '*' (an integer argument), length
// modifiers h hh l ll (ignored: the argument's own type counts), and %%.
// Refused: %n, %p, any other conversion, a width or precision above 4096, more or fewer
// arguments than conversions, an argument of the wrong kind.
// Numbers always use '.' as decimal point, whatever the locale. %s width and precision count
// characters (UTF-8), not bytes.
#include <concepts>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Double, Text };

  template <std::signed_integral T>
  FormatArg(T v) : m_kind(Kind::Signed), m_signed(v) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : m_kind(Kind::Unsigned), m_unsigned(v) {}
  FormatArg(bool) = delete;
  FormatArg(float v) : m_kind(Kind::Double), m_double(v) {}
  FormatArg(double v) : m_kind(Kind::Double), m_double(v) {}
  FormatArg(const char* v) : m_kind(Kind::Text), m_text(v ? v : "") {}
  FormatArg(std::string v) : m_kind(Kind::Text), m_text(std::move(v)) {}

  Kind kind() const { return m_kind; }
  int64_t asSigned() const { return m_signed; }
  uint64_t asUnsigned() const { return m_unsigned; }
  double asDouble() const { return m_double; }
  const std::string& asText() const { return m_text; }

 private:
  Kind m_kind;
  int64_t m_signed = 0;
  uint64_t m_unsigned = 0;
  double m_double = 0.0;
  std::string m_text;
};

// Fills fmt from args; fmt unchanged when they do not match (see above).
std::string FormatCheckedList(const std::string& fmt, const std::vector<FormatArg>& args);

// True when fmt and args match, result filled; false and result = fmt otherwise.
bool TryFormatChecked(const std::string& fmt, const std::vector<FormatArg>& args, std::string& result);

template <class... Args>
std::string FormatChecked(const std::string& fmt, const Args&... args) {
  return FormatCheckedList(fmt, std::vector<FormatArg>{FormatArg(args)...});
}

}  // namespace plat
