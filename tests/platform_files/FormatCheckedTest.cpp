/*
 * Compares a printf-style formatter and UTF-8 length and prefix helpers with literal results. A
 * format is filled when its arguments fit its conversions in number and kind; the table's other
 * rows expect the format text back unchanged. The table goes through the list form, the locale
 * test through the variadic one.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>

#include "text/FormatChecked.h"
#include "text/Utf8.h"

namespace {

using plat::FormatArg;

struct FormatCase {
  const char* fmt;
  std::vector<FormatArg> args;
  std::string expected;
};

TEST(FormatCheckedTest, FillsMatchingFormatsAndLeavesOthersUnfilled) {
  const uint16_t checksum = 0xBEEF;
  // Width and precision of %s count characters: the two-byte \xC3\xA8 under %5s gets four blanks,
  // and %.2s keeps four bytes. 2.25 is an exact tie, so %5.1f rounds to the even digit, 2.2.
  const FormatCase cases[] = {
      // Filled.
      {"Porta COM%d non disponibile, uso COM%d", {2, 1}, "Porta COM2 non disponibile, uso COM1"},
      {"Versione %d.%d", {3, 0}, "Versione 3.0"},
      {"Range %.*f - %.*f", {1, 0.0, 1, 1200.0}, "Range 0.0 - 1200.0"},
      {"%u != %u", {checksum, uint16_t{34}}, "48879 != 34"},
      {"%s 0x%04X", {"Checksum", checksum}, "Checksum 0xBEEF"},
      {"%s %03d   %02d/%02d", {"Lotto", 7, 5, 9}, "Lotto 007   05/09"},
      {"[%-5s|%5s|%5.1f|%+d]", {"ab", "\xC3\xA8", 2.25, 4}, "[ab   |    \xC3\xA8|  2.2|+4]"},
      {"%.0f%%", {99.5}, "100%"},
      {"%c%c", {'O', 'K'}, "OK"},
      {"%ld %x", {-1, -1}, "-1 ffffffff"},
      {"%.2s", {"\xC3\xA0\xC3\xA8\xC3\xAC"}, "\xC3\xA0\xC3\xA8"},
      {"no conversions 100%%", {}, "no conversions 100%"},
      // Left as they stand.
      {"COM%d", {}, "COM%d"},                             // too few arguments
      {"COM%d", {1, 2}, "COM%d"},                         // too many
      {"%s", {5}, "%s"},                                  // wrong kind
      {"%d", {"5"}, "%d"},
      {"%d", {5.0}, "%d"},
      {"%f", {5}, "%f"},
      {"%.*f", {1.0, 2.0}, "%.*f"},                       // precision must be an integer
      {"%n", {5}, "%n"},
      {"%p", {5}, "%p"},
      {"%y %d", {5}, "%y %d"},
      {"50%", {}, "50%"},                                 // a lone % at the end
      {"%99999d", {1}, "%99999d"},                        // absurd width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::FormatCheckedList(c.fmt, c.args), c.expected) << c.fmt;
  }
}

TEST(FormatCheckedTest, DecimalPointIsAlwaysADot) {
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "it_IT.UTF-8")) {
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  // The result is kept so that the process-wide locale is reset before the check, whatever its
  // outcome.
  const std::string text = plat::FormatChecked("%.1f", 2.5);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(text, "2.5");
}

TEST(FormatCheckedTest, Utf8LimitsCountCharacters) {
  // Six bytes, in characters of two, one and three bytes.
  EXPECT_EQ(plat::Utf8Length("\xC3\xA0" "b\xE2\x82\xAC"), 3u);
  EXPECT_EQ(plat::Utf8Prefix("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC\xE2\x82\xAC");
  EXPECT_EQ(plat::Utf8Prefix("\xE2\x82\xAC\xE2\x82\xAC", 1), "\xE2\x82\xAC");
  // The third argument limits bytes: four hold one three-byte character, and the next is dropped
  // whole.
  EXPECT_EQ(plat::Utf8Prefix("\xE2\x82\xAC\xE2\x82\xAC", 5, 4), "\xE2\x82\xAC");
  EXPECT_EQ(plat::Utf8Prefix("a\xFF\xFE" "b", 3), "a\xFF\xFE");  // invalid bytes count one each
}

}  // namespace
