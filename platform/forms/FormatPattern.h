#pragma once
// The forms toolkit's number format patterns, with the decimal separator of a given locale:
// '0' a digit always shown, '#' a digit shown when significant, '.' the decimal separator; any
// other character is copied as it stands ("##0.0°" -> "25,3°" under an Italian locale). Digits
// after the separator are always shown to the pattern's count; no group separators. Halves round
// away from zero; a minus sign precedes a negative value that does not round to zero.
#include <QLocale>
#include <QString>

namespace plat {

class FormatPattern {
 public:
  static QString Format(double value, const QString& pattern, const QLocale& locale = QLocale());
};

}  // namespace plat
