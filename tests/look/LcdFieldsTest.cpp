// The LCD fields of the settings and offset dialogs as drawn: the settings dialog's closed lists
// green on black like its number fields, accented entries in the segment letters; the offset
// dialog's entry and second heading in the LCD face.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QtTest/QTest>

#include "CLabelControl.h"
#include "COffsetDlg.h"
#include "CSettingsDlg.h"
#include "LinkGlobals.h"
#include "MemoryToolsFixture.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "ui/FontForFace.h"

namespace {

using S = CSettingsDlg;
const QColor kGreen(0, 198, 0);

class LcdFieldsTest : public MemoryToolsFixture {
 protected:
  void Open(plat::DialogBase& dialog, const char* language) {
    g_languageFile = PathOf(std::string("Tarvion.") + language);
    ASSERT_TRUE(dialog.Create());
    QApplication::processEvents();
  }
  void Close(plat::DialogBase& dialog) {
    dialog.DestroyWindow();
    g_deviceLink.CancelPending();
  }
};

TEST_F(LcdFieldsTest, SettingsListsAreGreenOnBlackAndTheirAccentsInTheSegmentLetters) {
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    SCOPED_TRACE(language);
    S dialog;
    Open(dialog, language);
    auto* output = qobject_cast<QComboBox*>(dialog.GetDlgItem(S::IDC_OUTPUT));
    ASSERT_NE(output, nullptr);
    output->setCurrentIndex(2);  // the relay: "RELÈ", "RELÉ", "RELAIS", "RELAY"
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath(QString("settings-lists-%1.png").arg(language))));
    for (int id : {S::IDC_ACTION, S::IDC_SENSOR, S::IDC_OUTPUT}) {
      QWidget* box = dialog.GetDlgItem(id);
      const QRect field = AreaIn(dialog, *box).adjusted(3, 3, -3, -3);
      const int all = field.width() * field.height();
      EXPECT_GT(PixelsNear(shot, field, Qt::black, 90), all / 2) << id << ": not on black";
      EXPECT_GT(PixelsNear(shot, field, kGreen, 90), 20) << id << ": no green text";
      EXPECT_LT(PixelsNear(shot, field, Qt::white, 60), all / 50) << id << ": white field";
    }
    // An accented entry looks exactly like its base letters in the segment face, not like a
    // letter of another face among them.
    const QString shown = output->currentText();
    const QImage accented = output->grab().toImage();
    output->setItemText(2, shown.normalized(QString::NormalizationForm_D).remove(QRegularExpression("\\p{M}")));
    const QImage plain = output->grab().toImage();
    EXPECT_EQ(accented, plain) << shown.toStdString();
    EXPECT_EQ(output->itemText(2) == shown, shown == plat::TextForFont(output->font(), shown));
    Close(dialog);
  }
}

TEST_F(LcdFieldsTest, OffsetEntryAndSecondHeadingUseTheLcdFace) {
  const QString lcd = plat::FamilyForFace("LcdD");
  ASSERT_FALSE(lcd.isEmpty());
  for (const char* language : {"ITA", "TED"}) {
    SCOPED_TRACE(language);
    COffsetDlg dialog;
    Open(dialog, language);
    auto* entry = qobject_cast<QLineEdit*>(dialog.GetDlgItem(COffsetDlg::IDC_WANTED));
    ASSERT_NE(entry, nullptr);
    entry->setText("21.5");
    QApplication::processEvents();
    EXPECT_EQ(QFontInfo(entry->font()).family(), lcd);
    QWidget* heading = dialog.GetDlgItem(COffsetDlg::IDC_AUX_HEADING);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(QFontInfo(heading->font()).family(), lcd);
    // The figures fill the entry as the segment face draws them at its size.
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath(QString("offset-lcd-%1.png").arg(language))));
    const QColor ink = entry->palette().color(QPalette::Text);
    EXPECT_GT(PixelsNear(shot, AreaIn(dialog, *entry).adjusted(3, 3, -3, -3), ink, 120), 150);
    EXPECT_TRUE(ClippedTexts(dialog).isEmpty()) << ClippedTexts(dialog).join("\n").toStdString();
    Close(dialog);
  }
}

}  // namespace
