/*
 * Cuts the pattern at its first and last placeholder, turns the value into one string of rounded
 * digits and puts the literals back around it. Working on a whole scaled number means the carry
 * from rounding reaches the integer digits by itself.
 */
#include "forms/FormatPattern.h"

#include <cmath>

namespace plat {

QString FormatPattern::Format(double value, const QString& pattern, const QLocale& locale) {
  // Split the pattern into prefix literals, the number part and suffix literals.
  int first = -1, last = -1;
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'0' || c == u'#' || c == u'.') {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return pattern;
  const QString number = pattern.mid(first, last - first + 1);
  const int dot = static_cast<int>(number.indexOf(u'.'));
  const QString intPart = dot < 0 ? number : number.left(dot);
  const QString fracPart = dot < 0 ? QString() : number.mid(dot + 1);
  const int minInt = static_cast<int>(intPart.count(u'0'));
  const int decimals = static_cast<int>(fracPart.size());

  if (!std::isfinite(value)) value = 0;
  const double scale = std::pow(10.0, decimals);
  double scaled = std::round(std::fabs(value) * scale);  // halves away from zero
  const bool negative = value < 0 && scaled != 0;
  // Zero padding leaves at least one digit before the split: 0.05 with "0.00" scales to 5, becomes
  // "005" and splits into "0" and "05".
  QString digits = QString::number(scaled, 'f', 0);
  while (digits.size() < decimals + 1) digits.prepend(u'0');
  QString whole = digits.left(digits.size() - decimals);
  const QString frac = digits.right(decimals);
  // Without a '0' before the separator a lone zero is dropped, so 0.5 with "#.0" starts at the
  // separator.
  if (whole == u"0" && minInt == 0) whole.clear();
  while (whole.size() < minInt) whole.prepend(u'0');

  QString out = pattern.left(first);
  if (negative) out += locale.negativeSign();
  out += whole;
  if (decimals > 0) out += locale.decimalPoint() + frac;
  out += pattern.mid(last + 1);
  return out;
}

}  // namespace plat
