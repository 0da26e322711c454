#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QComboBox>
#include <QFontInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "UiTestSupport.h"
#include "ui/BusyCursor.h"
#include "ui/ComboBox.h"
#include "ui/DialogUnits.h"
#include "ui/FontForFace.h"
#include "ui/MessageBox.h"
#include "ui/ProgressCtrl.h"
#include "ui/QtTranslations.h"
#include "ui/Resources.h"

using namespace plat;

namespace {

TEST(MessageBoxTest, HookRecordsTheCallAndAnswers) {
  Resources::RegisterString(AFX_IDS_APP_TITLE, "Tarvion");
  std::vector<MessageBoxCall> calls;
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    calls.push_back(call);
    return IDRETRY;
  });
  EXPECT_EQ(MessageBox(nullptr, "Nessuna risposta", QString(), MB_RETRYCANCEL | MB_ICONHAND), IDRETRY);
  EXPECT_EQ(MessageBox(nullptr, "()----()", "", MB_ICONEXCLAMATION), IDRETRY);
  SetMessageBoxHook({});
  Resources::Clear();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, "Nessuna risposta");
  EXPECT_EQ(calls[0].caption, "Tarvion");  // no caption: the program's title
  EXPECT_EQ(calls[0].style, MB_RETRYCANCEL | MB_ICONHAND);
  EXPECT_TRUE(calls[1].caption.isEmpty());
}

// The real box: each button set answers with its Windows result, Esc with Cancel where there is one.
TEST(MessageBoxTest, RealBoxMapsButtonsAndEscape) {
  struct Case {
    unsigned style;
    QMessageBox::StandardButton press;  // NoButton: press Esc
    int result;
    QMessageBox::Icon icon;
  } cases[] = {
      {MB_OK, QMessageBox::NoButton, IDOK, QMessageBox::NoIcon},
      {MB_RETRYCANCEL | MB_ICONHAND, QMessageBox::Retry, IDRETRY, QMessageBox::Critical},
      {MB_RETRYCANCEL | MB_ICONSTOP, QMessageBox::NoButton, IDCANCEL, QMessageBox::Critical},
      {MB_YESNO | MB_ICONQUESTION, QMessageBox::No, IDNO, QMessageBox::Question},
      {MB_YESNOCANCEL | MB_ICONWARNING, QMessageBox::NoButton, IDCANCEL, QMessageBox::Warning},
      {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Ok, IDOK, QMessageBox::Information},
      {MB_ABORTRETRYIGNORE, QMessageBox::Ignore, IDIGNORE, QMessageBox::NoIcon},
  };
  for (const Case& c : cases) {
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    bool answered = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || answered) return;
      answered = true;
      seenIcon = box->icon();
      if (c.press == QMessageBox::NoButton) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        box->button(c.press)->click();
      }
    });
    poll->start();
    EXPECT_EQ(MessageBox(nullptr, "testo", "titolo", c.style), c.result) << c.style;
    delete poll;
    EXPECT_EQ(seenIcon, c.icon) << c.style;
  }
}

TEST(FontForFaceTest, FacesResolveToThisMachinesFamilies) {
  EXPECT_TRUE(FamilyForFace("LcdD").startsWith("DSEG"));
  const QFont lcd = FontForFace("LcdD", 24);
  EXPECT_TRUE(QFontInfo(lcd).family().startsWith("DSEG")) << QFontInfo(lcd).family().toStdString();
  EXPECT_NEAR(QFontMetrics(lcd).height(), 24, 2);
  EXPECT_EQ(FontForFace("Arial", -12).pixelSize(), 12);
  for (const char* sans : {"MS Sans Serif", "Verdana", "Tahoma", "Arial"}) {
    EXPECT_FALSE(QFontInfo(FontForFacePoints(sans, 8)).fixedPitch()) << sans;
  }
  EXPECT_TRUE(QFontInfo(FontForFace("Courier New", 14)).fixedPitch());
  const QFont ocr = FontForFace("OCR A Extended", 14);
  EXPECT_TRUE(QFontInfo(ocr).fixedPitch());
  EXPECT_TRUE(ocr.bold());
}

// The LCD face draws capitals as capitals: full height like the digits (a seven-segment face draws
// I, O and N as small "ı", "o", "n": the start-up name read "tArU ion UErS") and X as two crossing
// strokes, not as an H. A blank between words is as wide as a digit, at window and point sizes.
TEST(FontForFaceTest, LcdFaceDrawsCapitalsAndBlanksAsADisplayDoes) {
  for (const QFont& lcd : {FontForFace("LcdD", 24), FontForFacePoints("LcdD", 14)}) {
    // The lit rectangle of one character, and the lit width of its middle row.
    struct Ink {
      QRect box;
      int middleWidth = 0;
    };
    auto ink = [&lcd](QChar c) {
      QImage image(80, 80, QImage::Format_Grayscale8);
      image.fill(0);
      {
        QPainter painter(&image);
        painter.setFont(lcd);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, 80, 80), Qt::AlignCenter, QString(c));
      }
      Ink result;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (qGray(image.pixel(x, y)) > 128) result.box |= QRect(x, y, 1, 1);
        }
      }
      const int middle = result.box.center().y();
      int left = -1, right = -1;
      for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, middle)) <= 128) continue;
        if (left < 0) left = x;
        right = x;
      }
      result.middleWidth = left < 0 ? 0 : right - left + 1;
      return result;
    };
    const int digitHeight = ink('8').box.height();
    for (QChar capital : QStringLiteral("ION")) {
      EXPECT_GE(ink(capital).box.height(), 0.75 * digitHeight) << capital.toLatin1();
    }
    const Ink x = ink('X');
    EXPECT_LT(x.middleWidth, 0.6 * x.box.width());

    const QFontMetricsF metrics(lcd);
    const qreal blank = metrics.horizontalAdvance("8 8") - metrics.horizontalAdvance("88");
    EXPECT_GE(blank, 0.9 * metrics.horizontalAdvance("8"));
  }
}

TEST(DialogUnitsTest, MapsQuartersAndEighthsOfTheBaseUnits) {
  const DialogUnits du(6, 13);  // the classic 8-point dialog font
  EXPECT_EQ(du.MapDialogRect(QRect(10, 10, 50, 14)), QRect(15, 16, 75, 23));
  EXPECT_EQ(du.MapDialogRect(QRect(0, 0, 220, 150)).size(), QSize(330, 244));
  const DialogUnits fromFont(FontForFacePoints("MS Sans Serif", 8));
  EXPECT_GE(fromFont.BaseX(), 4);
  EXPECT_GE(fromFont.BaseY(), 10);
}

TEST(ComboBoxTest, FindSelectAndEditTextFollowIndexRules) {
  QComboBox box;
  ComboBox combo(&box);
  for (const char* port : {"COM1", "COM10", "com3"}) combo.AddString(port);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);  // adding selects nothing
  struct Case {
    int start;
    const char* text;
    int found;
  } cases[] = {{-1, "com1", 0}, {0, "COM1", 1}, {1, "COM1", 0}, {-1, "COM3", 2}, {-1, "", 0}, {-1, "COM4", CB_ERR}, {7, "c", 0}};
  for (const Case& c : cases) EXPECT_EQ(combo.FindString(c.start, c.text), c.found) << c.start << c.text;
  EXPECT_EQ(combo.FindStringExact(-1, "com10"), 1);

  EXPECT_EQ(combo.SelectString(-1, "com3"), 2);
  EXPECT_EQ(combo.SelectString(-1, "LPT"), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), 2);  // unchanged by a failed search
  EXPECT_EQ(combo.GetWindowText(), "com3");
  EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  EXPECT_EQ(combo.DeleteString(0), 2);
  EXPECT_EQ(combo.GetLBText(0), "COM10");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(ComboBox().GetCurSel(), CB_ERR);

  QComboBox sortedBox;
  sortedBox.setProperty("kelvastSorted", true);
  ComboBox sorted(&sortedBox);
  for (const char* s : {"Spagnolo", "Francese", "italiano"}) sorted.AddString(s);
  EXPECT_EQ(sorted.GetLBText(0), "Francese");
  EXPECT_EQ(sorted.GetLBText(1), "italiano");
}

TEST(ProgressCtrlTest, PositionStaysInRangeAndStepWraps) {
  QProgressBar bar;
  ProgressCtrl progress(&bar);
  progress.SetRange(0, 5);
  EXPECT_EQ(progress.GetPos(), 0);
  EXPECT_EQ(progress.SetPos(3), 0);
  EXPECT_EQ(progress.SetPos(9), 3);
  EXPECT_EQ(progress.GetPos(), 5);
  progress.SetPos(4);
  EXPECT_EQ(progress.SetStep(2), 10);
  progress.StepIt();
  EXPECT_EQ(progress.GetPos(), 1);  // 6 is past the end: starts over
  progress.OffsetPos(-5);
  EXPECT_EQ(progress.GetPos(), 0);
}

// The busy cursor over a wait: what was waiting to be drawn is drawn first, the cursor is busy
// while the object lives and back to normal after.
TEST(BusyCursorTest, DrawsWhatWaitsAndShowsBusyWhileItLives) {
  struct Counting : QWidget {
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  } window;
  window.resize(120, 80);
  window.show();
  ASSERT_TRUE(ui_test::WaitFor([&] { return window.paints > 0; }));
  const int before = window.paints;
  window.update();
  {
    BusyCursor busy;
    EXPECT_GT(window.paints, before);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Qt's standard buttons speak the language asked for; a language this machine has no texts for
// leaves them English rather than in the language before.
TEST(QtTranslationsTest, StandardButtonsFollowTheLanguage) {
  struct Case {
    const char* language;
    bool ok;
    const char* yes;
    const char* no;
  } cases[] = {{"it", true, "Sì", "No"}, {"de", true, "Ja", "Nein"}, {"xx", false, "Yes", "No"},
               {"fr", true, "Oui", "Non"}, {"en", true, "Yes", "No"}};
  for (const Case& c : cases) {
    EXPECT_EQ(QtTranslations::Use(c.language), c.ok) << c.language;
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8(c.yes)) << c.language;
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove('&'), QString::fromUtf8(c.no)) << c.language;
  }
  EXPECT_EQ(QtTranslations::Current(), "en");
}

}  // namespace
