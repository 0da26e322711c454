// The look of the main form, the about form, the splash and the confirmation form.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ConfigToolFixture.h"
#include "Form2.h"
#include "Module1.h"
#include "PictureChecks.h"
#include "ThermometerBar.h"
#include "forms/FormTimer.h"
#include "frmAbout.h"
#include "frmSplash.h"
#include "ui/MessageBox.h"
#include "ui/QtTranslations.h"

namespace {

class FormsTest : public ConfigToolFixture {};

// Saves the picture of w under name and hands it back; every button in it must carry its caption.
QImage Save(QWidget& w, const char* name) {
  // The environment variable, when set and not empty, takes precedence over the folder built in
  // under the same name.
  const QByteArray dir = qgetenv("KELVAST_SCREENSHOT_DIR");
  const QString folder = dir.isEmpty() ? QStringLiteral(KELVAST_SCREENSHOT_DIR) : QString::fromUtf8(dir);
  QDir().mkpath(folder);
  const QImage picture = w.grab().toImage();
  EXPECT_TRUE(picture.save(folder + "/" + name));
  const QStringList blank = BlankButtons(w, picture);
  EXPECT_TRUE(blank.isEmpty()) << name << ": " << blank.join("; ").toStdString();
  return picture;
}

// Pixels of light text in a black field.
int LitPixels(const QImage& picture, const QWidget& top, const QWidget& field) {
  // The wide tolerance of 120 also counts the greyish edge pixels of smoothed letters.
  return PixelsNear(picture, AreaIn(top, field), Qt::white, 120);
}

TEST_F(FormsTest, MainFormAfterAReadLooksRight) {
  AttachDevice(1);
  Device().SetTemperature(23.4);
  WriteIni(Ini(2, "porta_com=COM1"));
  Form1& f = LoadForm();
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  // The click below would come too early while Timer2 still runs, so the test waits for it to
  // stop, for up to 5 seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Timer2->Enabled(); }, 5000));  // lock-out over
  f.Com_LETT_Click();
  // The timer is stopped and its handler called by hand, so one reading is taken at a known moment
  // and no later tick changes the form before the picture.
  f.Timer1->SetEnabled(false);
  f.Timer1_Timer();
  EXPECT_EQ(f.windowTitle(), QStringLiteral("KELVAST(T)"));
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral("23,4°"));
  // The reading and the device's values lit in their black fields, the bar drawn.
  const QImage shot = Save(f, "kelvastt-main.png");
  // The labels are searched for lit pixels because a right text() does not prove that it was
  // painted legibly.
  for (const QLabel* field : {f.Label_TE, f.Label_AL, f.Label_TP, f.Label_TU, f.Label_LL, f.Label_NS})
    EXPECT_GT(LitPixels(shot, f, *field), 20) << field->text().toStdString();
  EXPECT_GT(DistinctColours(shot, AreaIn(f, *f.PictureT)), 8) << "no bar";
}

// The communication question's Yes and No speak the form's language: the stored one at start-up,
// then each language chosen with its button.
TEST_F(FormsTest, QuestionButtonsSpeakTheFormsLanguage) {
  AttachDevice(1);
  WriteIni(Ini(3, "porta_com=COM1"));
  Form1& f = LoadForm();
  // Without the fixture's hook the real message box opens, the only way to see its buttons.
  plat::SetMessageBoxHook({});
  struct Case {
    int language;  // 0: as started
    const char* name;
    const char* yes;
    const char* no;
  };
  // The first case presses no language button, so it shows the language 3 stored in the ini file.
  for (const Case& c : {Case{0, "TED", "Ja", "Nein"}, Case{1, "ITA", "Sì", "No"}, Case{2, "ING", "Yes", "No"}}) {
    SCOPED_TRACE(c.name);
    if (c.language != 0) f.Option_Click(c.language);
    QStringList buttons;
    // MessageBox does not return until the box is closed, so a timer running inside its event loop
    // has to find the box and press the button.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      // Stopped before the work below, so that no further tick handles the same box twice.
      poll.stop();
      Save(*box, (QStringLiteral("kelvastt-box-") + c.name + ".png").toUtf8().constData());
      // The "&" only marks the shortcut letter and is not part of the caption.
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
      box->button(QMessageBox::No)->click();
    });
    poll.start(10);
    const QString question = Module1::MSG_ERR_COMM + QChar(10) + QChar(13) + Module1::MSG_RIPROVA;
    EXPECT_EQ(plat::MessageBox(&f, question, QStringLiteral("Kelvast"), plat::MB_YESNO | plat::MB_ICONSTOP), plat::IDNO);
    // The order of the buttons depends on the desktop style, so both lists are sorted before they
    // are compared.
    buttons.sort();
    QStringList expected{QString::fromUtf8(c.yes), QString::fromUtf8(c.no)};
    expected.sort();
    EXPECT_EQ(buttons, expected);
  }
  // The translation applies to the whole program, so it is set back to English for the tests that
  // follow.
  plat::QtTranslations::Use(QStringLiteral("en"));
}

TEST_F(FormsTest, InfoShowsOneAboutFormThatLeavesTheMainFormAlone) {
  AttachDevice(1);
  WriteIni(Ini(1, "porta_com=COM1"));
  Form1& f = LoadForm();
  // The read leaves Timer1 running; the last check shows that opening and closing the about form
  // did not stop it.
  f.Com_LETT_Click();
  f.Comm_Info->click();
  frmAbout* about = f.AboutForm();
  ASSERT_NE(about, nullptr);
  f.Comm_Info->click();
  EXPECT_EQ(f.AboutForm(), about);
  EXPECT_TRUE(about->windowTitle().endsWith(QStringLiteral("Info")));
  const QImage shot = Save(*about, "kelvastt-about.png");
  EXPECT_GT(DistinctColours(shot, AreaIn(*about, *about->picIcon)), 8) << "no icon";
  EXPECT_GT(CaptionPixels(shot, *about, *about->Label1), 20) << "no title";
  about->Command1->click();
  // The form is given up through the event loop and not within the click, hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.AboutForm() == nullptr; }, 2000));
  EXPECT_TRUE(f.Timer1->Enabled());
}

TEST_F(FormsTest, SplashGivesWayOnceAndConfirmationSetsItsAnswer) {
  int shown = 0;
  auto* splash = new frmSplash([&] { ++shown; });
  splash->show();
  QTest::keyClick(splash, Qt::Key_A);
  EXPECT_EQ(shown, 1);
  // The list is searched before the pointer is used, since the splash may have been deleted by
  // then and isVisible() must not be called on it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::topLevelWidgets().indexOf(splash) < 0 ||
                                          !splash->isVisible(); }, 2000));
  // This one gets no key press and has to give way by its own timer. A count of exactly 2 also
  // shows that the first splash did not report twice.
  auto* timed = new frmSplash([&] { ++shown; });
  timed->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return shown == 2; }, 5000));

  Form2 confirm;
  EXPECT_EQ(confirm.Label1->text(),
            QStringLiteral("Premi OK quando vuoi proseguire; Cancel per annullare"));
  // Set to 1 beforehand so that the 0 below can only come from the click.
  Module1::CONFERMA_CONTINUA = 1;
  confirm.Command2->click();
  EXPECT_EQ(Module1::RISPOSTA_CONFERMA, 2);
  EXPECT_EQ(Module1::CONFERMA_CONTINUA, 0);
  confirm.Command1->click();
  EXPECT_EQ(Module1::RISPOSTA_CONFERMA, 1);
}

}  // namespace
