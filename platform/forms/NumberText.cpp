/*
 * Turns text into numbers and numbers into text. Val copies only the characters it accepts into a
 * plain string and gives that to strtod, so forms strtod would also take, such as "inf" or
 * hexadecimal, do not get through. The other functions work on their own and keep no state.
 */
#include "forms/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace plat {

double NumberText::Val(const QString& text) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  std::string s;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) s += static_cast<char>(text[i++].unicode());
  bool digits = false;
  // isDigit also accepts digits of other scripts; the limit of 128 keeps the cast to char
  // lossless.
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    s += static_cast<char>(text[i++].unicode());
    digits = true;
  }
  if (i < n && text[i] == u'.') {
    s += '.';
    ++i;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      s += static_cast<char>(text[i++].unicode());
      digits = true;
    }
  }
  if (!digits) return 0;
  // The exponent is gathered apart and added only if it has a digit: "12E+" gives 12, while "1D3"
  // becomes "1e3", as strtod does not know D.
  if (i < n && (text[i] == u'E' || text[i] == u'e' || text[i] == u'D' || text[i] == u'd')) {
    std::string exp = "e";
    int j = i + 1;
    if (j < n && (text[j] == u'-' || text[j] == u'+')) exp += static_cast<char>(text[j++].unicode());
    bool expDigits = false;
    while (j < n && text[j].isDigit() && text[j].unicode() < 128 && exp.size() < 12) {
      exp += static_cast<char>(text[j++].unicode());
      expDigits = true;
    }
    if (expDigits) s += exp;
  }
  return std::strtod(s.c_str(), nullptr);
}

int64_t NumberText::RoundHalfEven(double v) {
  if (std::isnan(v)) return 0;
  // Just below 2^63, so the casts cannot overflow.
  constexpr double kMax = 9.2e18;
  if (v >= kMax) return static_cast<int64_t>(kMax);
  if (v <= -kMax) return -static_cast<int64_t>(kMax);
  const double r = std::nearbyint(v);  // the default rounding mode rounds halves to even
  return static_cast<int64_t>(r);
}

QString NumberText::Hex(int64_t v) {
  const uint64_t bits = v < 0 ? static_cast<uint32_t>(static_cast<int32_t>(v)) : static_cast<uint64_t>(v);
  return QString::number(bits, 16).toUpper();
}

QString NumberText::Str(int64_t v) {
  return v < 0 ? QString::number(v) : QStringLiteral(" ") + QString::number(v);
}

}  // namespace plat
