#pragma once
// The forms toolkit's number conversions that do not depend on the user's locale.
#include <QString>
#include <cstdint>

namespace plat {

class NumberText {
 public:
  // The number at the start of text: leading blanks and tabs skipped, an optional sign, digits,
  // '.' as the only decimal separator, an optional exponent (E or D). Reading stops at the first
  // character that cannot continue the number; no number gives 0. Huge exponents give +-inf.
  static double Val(const QString& text);
  // Whole number nearest to v, a half going to the even neighbour. Values beyond the 64-bit range
  // are clamped to it; NaN gives 0.
  static int64_t RoundHalfEven(double v);
  // Upper-case hexadecimal digits of v; negative values in 32-bit two's complement.
  static QString Hex(int64_t v);
  // A number as the toolkit writes it plainly: a leading blank for values that are not negative,
  // "-" otherwise, then the digits ("300" -> " 300").
  static QString Str(int64_t v);
};

}  // namespace plat
