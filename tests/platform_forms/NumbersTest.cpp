// Number texts of the forms toolkit: Val, rounding, hexadecimal, plain and pattern formats.
#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

#include "forms/FormatPattern.h"
#include "forms/NumberText.h"

namespace {

using plat::FormatPattern;
using plat::NumberText;

// Reading stops at the first character that cannot continue the number: "12,5" gives 12, "1.2.3"
// gives 1.2, and "2E" gives 2 because no digits follow the exponent letter. Text with no leading
// number gives 0, not an error.
TEST(NumberText, ValReadsTheLeadingNumberOnly) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"12.25", 12.25}, {"  -3.5x", -3.5}, {"12,5", 12}, {"abc", 0},  {"", 0},
               {".5", 0.5},      {"-", 0},          {"1e3", 1000}, {"2E", 2},  {"+7", 7},
               {"500,0", 500},   {"\t42 ", 42},     {"1.2.3", 1.2}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumberText::Val(QString::fromUtf8(c.text)), c.value) << c.text;
  EXPECT_TRUE(std::isinf(NumberText::Val(QStringLiteral("1e999"))));
}

TEST(NumberText, RoundingHexAndPlainNumbers) {
  // An exact half goes to the even neighbour, so 122.5 falls to 122 while 123.5 rises to 124.
  EXPECT_EQ(NumberText::RoundHalfEven(122.5), 122);
  EXPECT_EQ(NumberText::RoundHalfEven(123.5), 124);
  EXPECT_EQ(NumberText::RoundHalfEven(-2.5), -2);
  EXPECT_EQ(NumberText::RoundHalfEven(2.51), 3);
  EXPECT_EQ(NumberText::RoundHalfEven(NAN), 0);
  // Infinity has no integer value, so just the sign of the result is fixed here.
  EXPECT_GT(NumberText::RoundHalfEven(INFINITY), 0);
  EXPECT_EQ(NumberText::Hex(5000), QStringLiteral("1388"));
  // Negative numbers appear as 32-bit two's complement: 2^32 - 1000 is FFFFFC18.
  EXPECT_EQ(NumberText::Hex(-1000), QStringLiteral("FFFFFC18"));
  EXPECT_EQ(NumberText::Hex(0), QStringLiteral("0"));
  // Str keeps a place for the sign, a blank when the number is not negative.
  EXPECT_EQ(NumberText::Str(300), QStringLiteral(" 300"));
  EXPECT_EQ(NumberText::Str(-3), QStringLiteral("-3"));
}

// The locale changes the decimal separator, and no grouping appears even in 1234567. A 0 in the
// pattern demands a digit, so 7 becomes "0007", yet 12345 is not cut to four places. Halves round
// away from zero here, 0.25 to 0.3, unlike RoundHalfEven, and -0.04 loses its minus once it rounds
// to zero.
TEST(FormatPattern, PatternsFollowTheGivenLocale) {
  const QLocale it(QLocale::Italian, QLocale::Italy);
  const QLocale en(QLocale::English, QLocale::UnitedStates);
  struct Case {
    double value;
    const char* pattern;
    const char* italian;
    const char* english;
  } cases[] = {
      {25.3, "##0.0°", "25,3°", "25.3°"},     {0.5, "##0.0°", "0,5°", "0.5°"},
      {-10, "###0.0", "-10,0", "-10.0"},      {3276.7, "###0.0", "3276,7", "3276.7"},
      {-32768, "#####0", "-32768", "-32768"}, {7, "0000", "0007", "0007"},
      {12345, "0000", "12345", "12345"},      {4.94, "0.0", "4,9", "4.9"},
      {0.04, "0.0", "0,0", "0.0"},            {-0.04, "0.0", "0,0", "0.0"},
      {0.25, "0.0", "0,3", "0.3"},            {1234567, "#####0", "1234567", "1234567"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatPattern::Format(c.value, QString::fromUtf8(c.pattern), it), QString::fromUtf8(c.italian))
        << c.value << " " << c.pattern;
    EXPECT_EQ(FormatPattern::Format(c.value, QString::fromUtf8(c.pattern), en), QString::fromUtf8(c.english))
        << c.value << " " << c.pattern;
  }
}

}  // namespace
