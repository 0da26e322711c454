// The LCD face's letters: accented letters it lacks are drawn as their base letters; what it has,
// and every other font's text, stays as it is.
#include <gtest/gtest.h>

#include <QRawFont>

#include "ui/FontForFace.h"

namespace {

TEST(LcdTextTest, AccentedLettersTheFaceLacksBecomeTheirBaseLetters) {
  const QFont lcd = plat::FontForFace("LcdD", 24);
  ASSERT_TRUE(plat::IsLcdFont(lcd));
  struct Case {
    const char* given;
    const char* drawn;
  };
  for (const Case& c : {Case{"RELÈ", "RELE"}, Case{"RELÉ", "RELE"}, Case{"CALIBRACIÓN", "CALIBRACION"},
                        Case{"FÜHLERTYP", "FUHLERTYP"}, Case{"TEMPÉRATURE", "TEMPERATURE"},
                        Case{"21.5°C", "21.5°C"}, Case{"4-20mA", "4-20mA"}, Case{"", ""}}) {
    SCOPED_TRACE(c.given);
    const QString drawn = plat::TextForFont(lcd, QString::fromUtf8(c.given));
    EXPECT_EQ(drawn, QString::fromUtf8(c.drawn));
    // Everything left is a glyph of the face itself.
    const QRawFont raw = QRawFont::fromFont(lcd);
    for (const QChar ch : drawn) EXPECT_TRUE(raw.supportsCharacter(ch)) << int(ch.unicode());
  }
  const QFont sans = plat::FontForFace("MS Sans Serif", 13);
  EXPECT_FALSE(plat::IsLcdFont(sans));
  EXPECT_EQ(plat::TextForFont(sans, QString::fromUtf8("RELÈ")), QString::fromUtf8("RELÈ"));
}

}  // namespace
