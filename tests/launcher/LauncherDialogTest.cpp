// The launcher's dialog end to end: simulated devices on COM ports of a private port map, the
// real probe and hand-over, stand-ins for the programs it starts.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "LaunchHandover.h"
#include "LauncherFixture.h"
#include "LauncherResources.h"
#include "PictureChecks.h"
#include "ui/MessageBox.h"
#include "ui/UiTypes.h"

namespace {

// Every line but the port line has to come through a hand-over byte for byte, so the seed puts a
// section before [CONFIGURAZIONE] and a key after porta_com. No test here hands over COM1, or COM2
// for ZylS.ini, so a rewritten port line always differs from its seed.
constexpr char kZyl[] =
    "[GENERALE]\r\nlingua=ITA\r\n[CONFIGURAZIONE]\r\nporta_com=COM1\r\nbaud=9600\r\n";
constexpr char kZylS[] = "[CONFIGURAZIONE]\r\nporta_com=COM2\r\nlingua=0\r\n";

// Adds the two configuration files to the fixture's folder. A test then sees which of them the
// launcher rewrote by comparing each with its seed.
class LauncherDialogTest : public LauncherFixture {
 protected:
  // The base call comes first because it makes m_folder, which Write needs for its paths.
  void SetUp() override {
    LauncherFixture::SetUp();
    Write("ZYL.INI", kZyl);
    Write("ZylS.ini", kZylS);
  }

  void ExpectStarted(const std::string& program) {
    Run run;
    ASSERT_TRUE(WaitForRun(program, run)) << program << " was not started";
    EXPECT_EQ(run.argumentCount, 0);
    EXPECT_EQ(run.workingDirectory, m_folder);
  }
  void ExpectNothingStarted() {
    EXPECT_EQ(Read("ran-Tarvion.txt"), "<missing>");
    EXPECT_EQ(Read("ran-KelvastT.txt"), "<missing>");
  }
};

// Both kinds of device are attached, and the automatic search has to stop at the lower port: COM3
// is found, its file and program are used, and COM5 is never touched.
TEST_F(LauncherDialogTest, AutoFindsTheKelvastDOnTheFirstPortAndStartsTarvion) {
  sim::SimPort& deviceD = AttachKelvastD(3);
  sim::SimPort& deviceT = AttachKelvastT(5);
  CKelvastDlg dialog;
  bool shot = false;
  const int code = RunDialog(
      dialog,
      [](CKelvastDlg& d) {
        // ASSERT because the two reads below need entries 0 and 1. A failure returns from this
        // lambda only, so Auto is then not clicked.
        ASSERT_EQ(d.Combo(IDC_PORT_LIST).GetCount(), 2);
        EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetLBText(0), "COM3");
        EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetLBText(1), "COM5");
        EXPECT_EQ(Status(d), "Selezionare la COM oppure ricerca Automatica");
        Click(d, IDC_AUTO);
        // Checked straight after the click, without running the event loop in between: the click
        // itself must lock the other controls before the search goes on.
        EXPECT_FALSE(d.IsWindowEnabled(IDC_USE_SELECTED));
        EXPECT_FALSE(d.IsWindowEnabled(IDC_PORT_LIST));
      },
      [&](CKelvastDlg& d) {
        // The finding is shown only for a while, since the status ends as "Avvio in corso...".
        // Each tick therefore looks for it, and the flag makes the first match the only one that
        // takes the picture.
        if (shot || !Status(d).startsWith("Kelvast(D) su")) return;
        shot = true;
        EXPECT_EQ(Status(d), "Kelvast(D) su COM3:");
        // Saving a picture does not create missing folders.
        QDir().mkpath(KELVAST_SCREENSHOT_DIR);
        const QImage picture = d.grab().toImage();
        EXPECT_TRUE(picture.save(QString(KELVAST_SCREENSHOT_DIR) + "/launcher-found.png"));
        // The banner drawn, the finding written under it, every button captioned.
        EXPECT_GT(DistinctColours(picture, AreaIn(d, *d.GetDlgItem(IDC_BANNER))), 8) << "no banner";
        EXPECT_GT(CaptionPixels(picture, d, *d.GetDlgItem(IDC_STATUS)), 20) << "no status";
        const QStringList blank = BlankButtons(d, picture);
        EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
      });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_TRUE(shot);
  EXPECT_EQ(Status(dialog), "Avvio in corso...");
  // COM3 first, and on it the 19200 row first: the Kelvast(D) could not read it.
  EXPECT_GT(deviceD.IgnoredBytes(), 0u);
  EXPECT_GE(deviceD.Requests(), 1);
  // No request and no ignored byte together mean that nothing at all was sent to COM5, not even at
  // a speed its device could not read.
  EXPECT_EQ(deviceT.Requests(), 0);
  EXPECT_EQ(deviceT.IgnoredBytes(), 0u);

  // An automatic search hands the name over with its colon, "COM3:", while Lastcom.ini gets
  // "COM3".
  EXPECT_EQ(Read("ZYL.INI"),
            "[GENERALE]\r\nlingua=ITA\r\n[CONFIGURAZIONE]\r\nporta_com=COM3:\r\nbaud=9600\r\n");
  // Only the found device's file may change; the other one keeps its seed.
  EXPECT_EQ(Read("ZylS.ini"), kZylS);
  EXPECT_EQ(Read("Lastcom.ini"), "COM3");
  ExpectStarted("Tarvion");
  EXPECT_EQ(Read("ran-KelvastT.txt"), "<missing>");
}

// Esc does not cancel here: it starts the automatic search. The colon in "COM5:" shows which way
// was taken, because a manual search writes "COM5".
TEST_F(LauncherDialogTest, EscSearchesAutomaticallyAndFindsTheKelvastT) {
  AttachKelvastT(5);
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(Read("ZylS.ini"), "[CONFIGURAZIONE]\r\nporta_com=COM5:\r\nlingua=0\r\n");
  EXPECT_EQ(Read("ZYL.INI"), kZyl);
  EXPECT_EQ(Read("Lastcom.ini"), "COM5");
  ExpectStarted("KelvastT");
  EXPECT_EQ(Read("ran-Tarvion.txt"), "<missing>");
}

// The Kelvast(D) on COM3 would win an automatic search, so finding the Kelvast(T) on COM5 shows
// that the choice in the list was followed.
TEST_F(LauncherDialogTest, ManualSearchProbesOnlyTheChosenPortAndWritesItWithoutColon) {
  sim::SimPort& deviceD = AttachKelvastD(3);
  AttachKelvastT(5);
  Write("Lastcom.ini", "COM5");
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) {
    // The list is COM3, COM5, so the port named in Lastcom.ini has index 1.
    EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetCurSel(), 1);  // the last port
    Click(d, IDC_USE_SELECTED);
    EXPECT_FALSE(d.IsWindowEnabled(IDC_AUTO));
    EXPECT_TRUE(d.IsWindowEnabled(IDC_USE_SELECTED));
  });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(deviceD.Requests(), 0);
  EXPECT_EQ(deviceD.IgnoredBytes(), 0u);
  EXPECT_EQ(Read("ZylS.ini"), "[CONFIGURAZIONE]\r\nporta_com=COM5\r\nlingua=0\r\n");
  EXPECT_EQ(Read("Lastcom.ini"), "COM5");
  ExpectStarted("KelvastT");
}

// Lastcom.ini names COM1, which is gone; the first entry beginning with that text is COM10. Its
// probe opens as any listed port does, and the name handed over is the listed one.
TEST_F(LauncherDialogTest, LastPortPrefixSelectsComTenWhichProbesLikeAnyOther) {
  // The silent port makes the order visible: COM2 stands before COM10, by number, where sorting by
  // text would put COM10 first. "COM1" begins only the second entry, hence index 1.
  AttachSilentPort(2);
  AttachKelvastD(10);
  Write("Lastcom.ini", "COM1");
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) {
    ASSERT_EQ(d.Combo(IDC_PORT_LIST).GetCount(), 2);
    EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetCurSel(), 1);
    EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetLBText(1), "COM10");
    Click(d, IDC_USE_SELECTED);
  });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(Read("ZYL.INI"),
            "[GENERALE]\r\nlingua=ITA\r\n[CONFIGURAZIONE]\r\nporta_com=COM10\r\nbaud=9600\r\n");
  EXPECT_EQ(Read("Lastcom.ini"), "COM10");
  ExpectStarted("Tarvion");
}

// Covers both clicks on the button: without a selection the dialog keeps waiting for the user, and
// with COM4 selected it searches, finds nothing and still ends with IDOK.
TEST_F(LauncherDialogTest, ManualSearchOfASilentPortEndsWithNothingFound) {
  AttachSilentPort(4);
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) {
    // No Lastcom.ini yet: it is made with COM1, which matches nothing here.
    EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetCurSel(), plat::CB_ERR);
    Click(d, IDC_USE_SELECTED);  // without a selection: only "Auto" goes off
    EXPECT_EQ(d.State(), CKelvastDlg::LAUNCH_WAIT_USER);
    d.Combo(IDC_PORT_LIST).SetCurSel(0);
    Click(d, IDC_USE_SELECTED);
  });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(Status(dialog), "Nessun Dispositivo KELVAST trovato");
  EXPECT_EQ(Read("ZYL.INI"), kZyl);
  EXPECT_EQ(Read("ZylS.ini"), kZylS);
  // This is the name written when the list was filled. A search that finds nothing does not record
  // COM4.
  EXPECT_EQ(Read("Lastcom.ini"), "COM1");
  ExpectNothingStarted();
}

// COM3 is preselected and has a device, so if Enter pressed the search button, ZYL.INI would
// change and Tarvion would start.
TEST_F(LauncherDialogTest, EnterClosesAtOnceWithoutWritingOrStarting) {
  AttachKelvastD(3);
  Write("Lastcom.ini", "COM3");
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) { QTest::keyClick(&d, Qt::Key_Return); });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(Read("ZYL.INI"), kZyl);
  EXPECT_EQ(Read("Lastcom.ini"), "COM3");
  ExpectNothingStarted();
}

// The map has an entry whose device does not exist, so the list stays empty and Auto has nothing
// to probe.
TEST_F(LauncherDialogTest, AutoWithoutPortsSaysNothingWasFound) {
  MapAbsentPort(1);
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) {
    EXPECT_EQ(d.Combo(IDC_PORT_LIST).GetCount(), 0);
    Click(d, IDC_AUTO);
  });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_EQ(Status(dialog), "Nessun Dispositivo KELVAST trovato");
  // With an empty list the file is not even made, unlike the silent-port test, where it appears
  // with COM1.
  EXPECT_EQ(Read("Lastcom.ini"), "<missing>");
  ExpectNothingStarted();
}

// The program the found device needs is not there, or what is there cannot be run: the box names
// the program and says what to do, and neither its configuration file nor Lastcom.ini changes.
struct UnstartableCase {
  const char* name;
  bool kelvastT;             // the device found: Kelvast(T) (KelvastT) or Kelvast(D) (Tarvion)
  const char* content;       // what stands under the program's name; null: nothing
  // Permission bits for the file; without content they are not used.
  unsigned mode;
  const char* saying;        // in the box
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const UnstartableCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds GetParam to the existing fixture, so the seeded files and helpers stay
// available.
class LauncherUnstartable : public LauncherDialogTest, public testing::WithParamInterface<UnstartableCase> {};

TEST_P(LauncherUnstartable, NamesTheProgramAndChangesNoFile) {
  const UnstartableCase& c = GetParam();
  const std::string program = c.kelvastT ? "KelvastT" : "Tarvion";
  std::remove(File(program).c_str());
  if (c.content != nullptr) {
    Write(program, c.content);
    ::chmod(File(program).c_str(), c.mode);
  }
  // COM3: a hand-over would write it into either file.
  if (c.kelvastT) AttachKelvastT(3); else AttachKelvastD(3);
  // Preselects COM3, so the single click below is enough to start the manual search.
  Write("Lastcom.ini", "COM3");
  std::vector<plat::MessageBoxCall> boxes;
  // Replaces the fixture's hook, which fails the test on any box. This one records the call and
  // answers OK, so nothing waits for a user.
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    boxes.push_back(call);
    return plat::IDOK;
  });
  CKelvastDlg dialog;
  const int code = RunDialog(dialog, [](CKelvastDlg& d) { Click(d, IDC_USE_SELECTED); });

  EXPECT_EQ(code, plat::IDOK);
  // ASSERT guards boxes[0] below, and exactly one box means the user is told once.
  ASSERT_EQ(boxes.size(), 1u);
  const std::string text = boxes[0].text.toStdString();
  EXPECT_THAT(text, testing::HasSubstr("Impossibile avviare " + program + ":"));
  EXPECT_THAT(text, testing::HasSubstr(c.saying));
  EXPECT_THAT(text, testing::HasSubstr(m_folder));
  EXPECT_THAT(text, testing::HasSubstr("Nessun file \u00e8 stato modificato."));
  EXPECT_EQ(boxes[0].style, plat::MB_OK | plat::MB_ICONSTOP);
  EXPECT_EQ(Read("ZYL.INI"), kZyl);
  EXPECT_EQ(Read("ZylS.ini"), kZylS);
  EXPECT_EQ(Read("Lastcom.ini"), "COM3");
  EXPECT_EQ(Read("ran-" + program + ".txt"), "<missing>");
}

// Two ways of not being runnable are covered: 0644 lacks the execute bit, while the 0755 file may
// be executed but has neither a "#!" line nor a program format the system knows. The names hold
// only letters because GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Programs, LauncherUnstartable,
    testing::Values(UnstartableCase{"TarvionMissing", false, nullptr, 0, "non si trova nella cartella"},
                    UnstartableCase{"KelvastTMissing", true, nullptr, 0, "non si trova nella cartella"},
                    UnstartableCase{"TarvionNotExecutable", false, "#!/bin/sh\n", 0644,
                                    "non \u00e8 un programma eseguibile"},
                    UnstartableCase{"KelvastTNoProgram", true, "MZ not a program of this system", 0755,
                                    "non \u00e8 un programma eseguibile"}),
    [](const testing::TestParamInfo<UnstartableCase>& info) { return std::string(info.param.name); });

// The box as shown: its whole text drawn and nothing cut.
TEST_F(LauncherDialogTest, MissingProgramBoxScreenshot) {
  // Nothing is left under the name, so the search finds the Kelvast(D) and then has no program to
  // start.
  std::remove(File("Tarvion").c_str());
  AttachKelvastD(3);
  Write("Lastcom.ini", "COM3");
  // An empty hook takes the fixture's away, so a real box appears.
  plat::SetMessageBoxHook({});
  bool shown = false;
  QTimer answer;
  // The box runs its own modal loop inside RunDialog, so only a timer can reach it. Ticks before
  // it is visible return and try again.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // Stopped before the checks, so no later tick handles the same box again.
    answer.stop();
    shown = true;
    const QImage shot = box->grab().toImage();
    QDir().mkpath(KELVAST_SCREENSHOT_DIR);
    EXPECT_TRUE(shot.save(QString(KELVAST_SCREENSHOT_DIR) + "/launcher-program-missing.png"));
    const QStringList undrawn = UndrawnTexts(*box, shot);
    EXPECT_TRUE(undrawn.isEmpty()) << undrawn.join(" | ").toStdString();
    const QStringList clipped = ClippedTexts(*box);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(" | ").toStdString();
    EXPECT_TRUE(BlankButtons(*box, shot).isEmpty());
    // Closes the box; until then the launcher's step that opened it does not return.
    box->accept();
  });
  answer.start(10);
  CKelvastDlg dialog;
  RunDialog(dialog, [](CKelvastDlg& d) { Click(d, IDC_USE_SELECTED); });
  // Without this the test would pass with none of the checks above having run.
  EXPECT_TRUE(shown);
}

}  // namespace
