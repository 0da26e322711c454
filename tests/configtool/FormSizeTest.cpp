// The main form at the size it is designed for (10950 by 8310 twips: 730 by 554 pixels) in each of
// its three languages, every caption inside its box.
#include <QTest>

#include "ConfigToolFixture.h"
#include "Form1.h"
#include "PictureChecks.h"

namespace {

class FormSizeTest : public ConfigToolFixture {};

TEST_F(FormSizeTest, MainFormKeepsItsSizeInEveryLanguage) {
  AttachDevice(1);
  const QString folder = QStringLiteral(KELVAST_SCREENSHOT_DIR);
  for (int language : {1, 2, 3}) {
    SCOPED_TRACE(language);
    WriteIni(Ini(language, "porta_com=COM1"));
    Form1& f = LoadForm();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.size(), QSize(730, 554));
    EXPECT_LE(f.minimumSizeHint().width(), 730);
    EXPECT_LE(f.minimumSizeHint().height(), 554);
    const QImage shot = f.grab().toImage();
    EXPECT_TRUE(shot.save(folder + QString("/kelvastt-size-%1.png").arg(language)));
    const QStringList clipped = ClippedTexts(f);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
    f.close();
  }
}

}  // namespace
