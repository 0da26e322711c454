// Start-up against simulated devices on the port map: configuration, language, port choice and
// fall-back, RTS, and the menu the command line chooses.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QToolBar>
#include <QtTest/QTest>

#include <sys/stat.h>

#include "BoundedCall.h"
#include "CAccessWords.h"
#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "components/ComponentRegistry.h"
#include "CMainFrame.h"
#include "CStartupDlg.h"
#include "CTarvionApp.h"
#include "LinkGlobals.h"
#include "PictureChecks.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "protocol/TemperatureConversions.h"
#include "registry/RegistryStore.h"
#include "serial/CommTypes.h"
#include "serial/SerialFaults.h"
#include "serial/SerialPort.h"
#include "ui/QtTranslations.h"

namespace {

// Each test writes a folder, adds ports and then calls Start. The link and the settings are
// globals that outlive the application object, so a test that starts the program more than once
// has to destroy the main window and close the link itself between two starts.
class StartupTest : public TerminalFixture {
 protected:
  // The window goes first, while its application still exists. The base class then closes the link
  // and clears the globals that the application was using. The test for m_app covers a body that
  // ended before it called Start.
  void TearDown() override {
    if (m_app) m_app->DestroyMainWnd();
    m_app.reset();
    TerminalFixture::TearDown();
  }
  bool Start(const std::string& commandLine = {}) {
    // The new object is constructed before the assignment deletes the one from an earlier start,
    // so for a moment both exist.
    m_app = std::make_unique<CTarvionApp>();
    m_app->SetCommandLine(commandLine);
    return m_app->InitInstance();
  }
  CMainFrame* Frame() const { return m_app ? m_app->GetMainWnd() : nullptr; }
  // Asks the open port for its modem lines instead of relying on a flag of the program. A link
  // without a port and a failed query (nonzero result) both count as not raised.
  static bool RtsRaised() {
    plat::SerialPort* port = g_serialLink.retHandleCommDevice();
    bool rts = false, dtr = false;
    return port != nullptr && port->GetModemControl(&rts, &dtr) == 0 && rts;
  }
  // Returns 0 when the link holds no port, a value that no COM number in these tests has.
  static int LinkPort() {
    plat::SerialPort* port = g_serialLink.retHandleCommDevice();
    return port ? port->ComNumber() : 0;
  }
  void ExpectBox(size_t i, const QString& text, const QString& caption, unsigned style) {
    // The assertion leaves only this helper, not the test that called it. Callers therefore check
    // the number of boxes first.
    ASSERT_LT(i, m_boxes.size());
    EXPECT_EQ(m_boxes[i].text, text) << i;
    EXPECT_EQ(m_boxes[i].caption, caption) << i;
    EXPECT_EQ(m_boxes[i].style, style) << i;
  }
  // Gives the toolbar as command numbers from left to right with 0 for a separator, so that one
  // comparison covers both contents and order.
  static std::vector<int> ToolbarCommands(CMainFrame* frame) {
    std::vector<int> ids;
    for (QAction* a : frame->ToolBar()->actions()) ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    return ids;
  }

  std::unique_ptr<CTarvionApp> m_app;
};

TEST_F(StartupTest, WithoutConfigurationTriesComOneToFourAndUsesTheFirstThatOpens) {
  CopyAllLanguageFiles();  // present, but no configuration names one
  AddMissingPort(1);
  std::unique_ptr<plat::SerialPort> held;
  AddDevice(2);
  // The port stays busy only as long as held owns it. With COM1 leading nowhere and COM2 taken,
  // COM3 is the first that can open, and COM4 shows that the search stops there.
  ASSERT_EQ(plat::SerialPort::Open("COM2", false, held), 0u);  // busy
  AddDevice(3);
  AddDevice(4);

  QElapsedTimer elapsed;
  elapsed.start();
  ASSERT_TRUE(Start());
  // RTS is raised and the device is given its (shortened) four seconds before the frame shows.
  EXPECT_GE(elapsed.elapsed(), 180);

  EXPECT_EQ(g_programDir, Folder());
  EXPECT_EQ(g_configFile, Folder() + "/ZYL.INI");
  EXPECT_EQ(g_languageIndex, 0);
  // No language code is configured, so the path ends at the dot. That names none of the copied
  // files, which is why the boxes below carry the fixed text although all five languages are
  // present.
  EXPECT_EQ(g_languageFile, Folder() + "/Tarvion.");
  EXPECT_EQ(g_baudRate, 9600);
  EXPECT_EQ(g_gainMultiplier, 27);
  EXPECT_EQ(g_comPort, 3);
  EXPECT_EQ(LinkPort(), 3);
  EXPECT_TRUE(RtsRaised());
  ASSERT_EQ(m_boxes.size(), 2u);
  ExpectBox(0, "FILE STRINGHE CORROTTO", "ERRORE", plat::MB_ICONEXCLAMATION);
  ExpectBox(1, "FILE STRINGHE CORROTTO", "ERRORE", plat::MB_OK);
  // The start must work with its defaults without leaving a configuration file behind.
  EXPECT_FALSE(plat::FileExists(PathOf("ZYL.INI")));

  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(Frame()->isVisible());
  EXPECT_EQ(Frame()->GetWindowText(), "Tarvion");
  EXPECT_EQ(m_app->m_skipReconnect, 1);
  EXPECT_EQ(m_app->m_firmwareRelease, 99);
}

// Only COM1 and COM3 exist. The fall-back would reach COM1 first, so a result of 3 can only come
// from the configured value.
TEST_F(StartupTest, ConfiguredPortIsTheNumberAfterThreeCharacters) {
  AddDevice(1);
  AddDevice(3);
  struct Case {
    const char* value;
    int port;
    size_t boxes;
  };
  // "COM3:" still gives 3 because what follows the number is ignored. "COM" and "C3" have nothing
  // after the third character, and the long number does not fit, so these three fall back to COM1
  // with two boxes.
  for (const Case& c : {Case{"COM3", 3, 0}, Case{"COM3:", 3, 0}, Case{"COM", 1, 2}, Case{"C3", 1, 2},
                        Case{"COM99999999999999999999", 1, 2}}) {
    SCOPED_TRACE(c.value);
    WriteConfig(std::string("[CONFIGURAZIONE]\nporta_com=") + c.value + "\nBAUDRATE=9600\n[URCA]\nMUL_PRECIS=-31\n");
    m_boxes.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_comPort, c.port);
    EXPECT_EQ(LinkPort(), c.port);
    EXPECT_EQ(m_boxes.size(), c.boxes);
    // The factor is read in every case, so an unusable port value does not keep the other settings
    // from being taken.
    EXPECT_EQ(g_gainMultiplier, -31);
    m_app->DestroyMainWnd();
    // The link is global and would otherwise still hold the port when the next case starts.
    g_serialLink.DisattivaComunicazione();
  }
}

// The thermocouple gain is worked out with URCA/MUL_PRECIS as a signed 16-bit factor: a value the
// word cannot hold (never wrapped into one that looks plausible) or 0 is reported at start-up and
// left as 0, with which no gain is worked out.
TEST_F(StartupTest, AGainFactorTheWordCannotHoldIsReportedAndLeftOut) {
  CopyLanguageFile("ING");
  AddDevice(3);
  const QString reported = QString::fromStdString(plat::GetPrivateProfileString(
      "ERRORI", "s261", "", 200, std::string(KELVAST_TERMINAL_RESOURCES) + "/Tarvion.ING"));
  // A missing entry would come back as the empty default. Stopping here keeps the comparison below
  // from being made against an empty text.
  ASSERT_FALSE(reported.isEmpty());
  struct Case {
    const char* value;
    int32_t factor;
  };
  // 65563 is 65536 + 27 and 4294967323 is 2^32 + 27, so cutting either to 16 bits would give the
  // plausible 27. 32767 is the largest value that fits, and 0x1B shows that hexadecimal is
  // accepted.
  for (const Case& c : {Case{"27", 27}, Case{"-31", -31}, Case{"0x1B", 27}, Case{"32767", 32767}, Case{"65563", 0},
                        Case{"70000", 0}, Case{"-40000", 0}, Case{"4294967323", 0}, Case{"0", 0}, Case{"many", 0}}) {
    SCOPED_TRACE(c.value);
    WriteConfig(std::string("[CONFIGURAZIONE]\nlingua=ING\nporta_com=COM3\n[URCA]\nMUL_PRECIS=") + c.value + "\n");
    m_boxes.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_gainMultiplier, c.factor);
    if (c.factor == 0) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, reported);
      EXPECT_EQ(m_boxes[0].style, unsigned(plat::MB_ICONEXCLAMATION));
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    m_app->DestroyMainWnd();
    g_serialLink.DisattivaComunicazione();
  }
  // The fixture does not reset this global and the last case leaves it at 0. 27 is what a start
  // without a configuration gives.
  g_gainMultiplier = 27;
}

TEST_F(StartupTest, BusyConfiguredPortFallsBackNamesBothPortsAndLeavesTheConfigurationAlone) {
  CopyLanguageFile("ING");
  // The line ends are CR LF so that the comparison at the end, made on the raw bytes, would also
  // notice a file rewritten with the same settings.
  const std::string config = "[CONFIGURAZIONE]\r\nlingua=ING\r\nporta_com=COM2\r\n";
  WriteConfig(config);
  AddDevice(1);
  AddDevice(2);
  std::unique_ptr<plat::SerialPort> held;
  ASSERT_EQ(plat::SerialPort::Open("COM2", false, held), 0u);

  ASSERT_TRUE(Start());
  ASSERT_EQ(m_boxes.size(), 2u);
  ExpectBox(0, "The communication port could not be opened.", "ERROR", plat::MB_ICONEXCLAMATION);
  ExpectBox(1, "Port COM2 is not available: the link uses port COM1.", "WARNING", plat::MB_OK);
  EXPECT_EQ(g_comPort, 1);
  EXPECT_EQ(LinkPort(), 1);
  EXPECT_TRUE(RtsRaised());
  // The fall-back holds for this run only: COM1 is in use, but the file must still name COM2.
  EXPECT_EQ(ReadFile("ZYL.INI"), config);
}

TEST_F(StartupTest, NoPortOpensEndsTheProgram) {
  CopyLanguageFile("ITA");
  WriteConfig("[CONFIGURAZIONE]\nlingua=ITA\nporta_com=COM2\n");
  AddMissingPort(1);
  AddMissingPort(2);

  // COM3 and COM4 are not in the port map, which defines the only ports there are, so the
  // fall-back runs out. The first box is for the configured port, the second for the search that
  // found nothing.
  EXPECT_FALSE(Start());
  ASSERT_EQ(m_boxes.size(), 2u);
  ExpectBox(0, "Impossibile aprire la porta di comunicazione.", "ERRORE", plat::MB_ICONEXCLAMATION);
  ExpectBox(1, "Nessuna porta di comunicazione (COM1 - COM4) disponibile. Il programma termina.", "ERRORE",
            plat::MB_ICONEXCLAMATION);
  EXPECT_EQ(Frame(), nullptr);
  EXPECT_FALSE(g_serialLink.IsActive());
}

// Makes raising RTS fail with a nonzero error code while the port itself opens normally. Every
// other escape function gets 0, no error.
class RtsFails : public plat::SerialFaults {
 public:
  uint32_t OnEscape(int, uint32_t function) override { return function == plat::SETRTS ? 31u : 0u; }
};

TEST_F(StartupTest, RtsThatCannotBeRaisedClosesTheLinkAndEndsTheProgram) {
  CopyLanguageFile("ITA");
  WriteConfig("[CONFIGURAZIONE]\nlingua=ITA\nporta_com=COM1\n");
  AddDevice(1);
  RtsFails faults;
  // The faults have to be in place before Start, because RTS is raised during the start.
  plat::SetSerialFaults(&faults);

  EXPECT_FALSE(Start());
  // A single box means that the failure is not treated as a port that would not open: no other
  // port is tried and no fall-back is announced.
  ASSERT_EQ(m_boxes.size(), 1u);
  ExpectBox(0, "Impossibile attivare la linea RTS.", "", plat::MB_ICONEXCLAMATION);
  EXPECT_FALSE(g_serialLink.IsActive());
  EXPECT_EQ(Frame(), nullptr);
}

TEST_F(StartupTest, LanguageCodeGivesIndexOnlyWhenExactAndTheFileAsWritten) {
  CopyLanguageFile("TED");
  CopyLanguageFile("ITA");
  AddDevice(1);
  struct Case {
    const char* lingua;
    int index;
    const char* file;       // relative to the folder; "" for none
    const char* fileTitle;  // the first drop-down's title
    const char* standard;   // the language of the message boxes' standard buttons
  };
  // "ted" does not match exactly and gets index 0, yet its path keeps the lower case and the
  // German texts are still found in Tarvion.TED. A code with a path in it names no file at all:
  // the menu shows its placeholder and the standard buttons are Italian.
  for (const Case& c : {Case{"TED", 3, "Tarvion.TED", "&Datei", "de"}, Case{"ted", 0, "Tarvion.ted", "&Datei", "de"},
                        Case{"ITA", 0, "Tarvion.ITA", "&File", "it"},
                        Case{"../Tarvion.TED", 0, "", "()----()", "it"}}) {
    SCOPED_TRACE(c.lingua);
    WriteConfig(std::string("[CONFIGURAZIONE]\nlingua=") + c.lingua + "\nporta_com=COM1\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(g_languageIndex, c.index);
    // PathOf("") would give the folder with a slash, so the case without a file compares with an
    // empty string instead.
    EXPECT_EQ(g_languageFile, *c.file ? PathOf(c.file) : std::string());
    EXPECT_EQ(Frame()->GetMenuString({0}), c.fileTitle);
    EXPECT_EQ(plat::QtTranslations::Current(), c.standard);
    m_app->DestroyMainWnd();
    g_serialLink.DisattivaComunicazione();
  }
}

// A FIFO in place of ZYL.INI or of the language file is not read (no start waits for its other
// end): the user is told in the language at hand, with a text of the program's own, and the start
// goes on as without the file. Nothing replaces the FIFO.
TEST_F(StartupTest, FifoInPlaceOfAFileIsToldAndPassedOver) {
  CopyLanguageFile("ITA");
  AddDevice(1);
  struct Case {
    const char* fifo;
    const char* config;  // nullptr: the FIFO is ZYL.INI
    const char* told;    // after the path
  };
  for (const Case& c : {Case{"ZYL.INI", nullptr, " non \u00e8 un file regolare e non viene letto"},
                        Case{"Tarvion.ING", "[CONFIGURAZIONE]\nlingua=ING\nporta_com=COM1\n",
                             " is not a regular file and is not read"}}) {
    SCOPED_TRACE(c.fifo);
    m_boxes.clear();
    if (c.config) WriteConfig(c.config);
    ASSERT_EQ(::mkfifo(PathOf(c.fifo).c_str(), 0600), 0);
    FifoWatchdog watchdog(PathOf(c.fifo));
    ASSERT_TRUE(Start());
    EXPECT_FALSE(watchdog.fired());
    // Only the first box is fixed here. Others may follow it, since the start goes on without the
    // file's settings or texts.
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_TRUE(m_boxes[0].text.startsWith(QString::fromStdString(PathOf(c.fifo)) + QString::fromUtf8(c.told)))
        << m_boxes[0].text.toStdString();
    EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    EXPECT_EQ(g_comPort, 1);
    EXPECT_EQ(Frame()->GetMenuString({0}), "()----()");  // no language file read
    // lstat looks at the entry itself, so a regular file or a link put in the FIFO's place would
    // be noticed.
    struct stat st {};
    EXPECT_TRUE(::lstat(PathOf(c.fifo).c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    m_app->DestroyMainWnd();
    g_serialLink.DisattivaComunicazione();
    // The FIFO must go before the next case: WriteConfig would otherwise open ZYL.INI for writing
    // and wait for a reader.
    ASSERT_EQ(::unlink(PathOf(c.fifo).c_str()), 0);
  }
}

TEST_F(StartupTest, AccessWordLoadsMenuAndToolbar129WithCalibrationDisabled) {
  CopyLanguageFile("ITA");
  WriteConfig("[CONFIGURAZIONE]\nlingua=ITA\nporta_com=COM1\n");
  AddDevice(1);
  // The word is stored before the start that is to recognise it, and it stays stored for the plain
  // starts further down.
  ASSERT_TRUE(CAccessWords().Set(1, "TARVION_SRV"));

  ASSERT_TRUE(Start("TARVION_SRV"));
  EXPECT_EQ(g_extendedMode, 1);
  CMainFrame* frame = Frame();
  EXPECT_EQ(frame->GetMenuItemCount({}), 5);
  EXPECT_EQ(frame->GetMenuString({1}), "&Calibrazione");
  // The enabled states are brought up to date by this call, so it comes before the checks on them.
  frame->UpdateCommandUI();
  ASSERT_NE(frame->MenuAction(ID_CALIBRATION), nullptr);
  EXPECT_EQ(frame->MenuAction(ID_CALIBRATION)->text(), "&Calibrazione");
  EXPECT_FALSE(frame->MenuAction(ID_CALIBRATION)->isEnabled());
  EXPECT_FALSE(frame->MenuAction(ID_HELP_INDEX)->isEnabled());
  EXPECT_TRUE(frame->MenuAction(ID_TEMP_DISPLAY)->isEnabled());
  EXPECT_EQ(ToolbarCommands(frame), (std::vector<int>{ID_TEMP_DISPLAY, 0, ID_CALIBRATION, 0, ID_APP_ABOUT}));
  for (QAction* a : frame->ToolBar()->actions()) {
    if (a->data().toInt() == ID_CALIBRATION) {
      EXPECT_FALSE(a->isEnabled());
    }
  }
  m_app->DestroyMainWnd();
  g_serialLink.DisattivaComunicazione();

  // The comparison is exact, so a trailing blank is enough to miss. The start before left
  // g_extendedMode at 1, so the 0 expected here also shows that each start sets it anew.
  for (const char* line : {"", "TARVION_SRV ", "OTHER"}) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(Start(line));
    EXPECT_EQ(g_extendedMode, 0);
    EXPECT_EQ(Frame()->GetMenuItemCount({}), 4);
    EXPECT_EQ(Frame()->MenuAction(ID_CALIBRATION), nullptr);
    EXPECT_EQ(ToolbarCommands(Frame()), (std::vector<int>{ID_TEMP_DISPLAY, 0, ID_APP_ABOUT}));
    m_app->DestroyMainWnd();
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(StartupTest, StartMessageIsReadAtStartAndKeptAtTheEnd) {
  const std::string key = plat::RegistryStore::AppKey("BRUNVELT Kelvast", "Tarvion", "Param");
  plat::RegistryStore().SetDword(key, "StartMessage", 1);
  AddDevice(1);
  WriteConfig("[CONFIGURAZIONE]\nporta_com=COM1\n");
  ASSERT_TRUE(Start());
  EXPECT_EQ(m_app->m_startMessage, 1);
  // Changed in memory only. The stored value is still 1, so the 0 read back below can come only
  // from ExitInstance.
  m_app->m_startMessage = 0;
  m_app->ExitInstance();
  EXPECT_EQ(plat::RegistryStore().GetDword(key, "StartMessage"), 0u);
}

// On the first start of an account the control files are registered, from the program's own
// folder, while the start-up dialog opens; the dialog shows the program's name whether or not the
// Forms label is known yet.
TEST_F(StartupTest, FirstStartOfAnAccountRegistersTheControlsAndShowsTheName) {
  const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
  QTemporaryDir freshAccount;
  // An empty settings folder is what makes this a first start: the controls registered by
  // SetUpTestSuite are not found in it.
  qputenv("XDG_CONFIG_HOME", freshAccount.path().toUtf8());
  WriteConfig("[CONFIGURAZIONE]\nporta_com=COM1\n");
  AddDevice(1);
  QString name;
  // Created before Start because the dialog opens and closes inside that call. The label's own
  // text is read first and the control's caption replaces it if the control is loaded, so the name
  // is checked either way.
  WhenModal<CStartupDlg> read([&](CStartupDlg* dialog) {
    if (QWidget* label = dialog->GetDlgItem(IDC_STARTUP_LABEL)) name = label->property("text").toString();
    if (plat::Control* control = dialog->GetControl(IDC_STARTUP_LABEL)) {
      QVariant caption;
      control->Invoke(-518, plat::InvokeKind::Get, caption);
      name = caption.toString();
    }
  });
  // The result is kept and asserted only after the environment is restored, so that a failed start
  // does not leave later tests with a settings folder that has been deleted.
  const bool started = Start();
  const std::string store = freshAccount.path().toStdString() + "/kelvast/registry.ini";
  for (const char* clsid : {CLabelControl::kClsid, CCommandButton::kClsid, CCalorix::kClsid, CRedmark::kClsid}) {
    const std::string key = std::string(plat::ComponentRegistry::kClassesRoot) + "\\CLSID\\" + clsid + "\\InprocServer32";
    std::optional<std::string> module;
    // Registration may still be running when the start returns, so each class is awaited for up to
    // 20 seconds, with the store opened again at each look.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (module = plat::RegistryStore(store).GetString(key, "@")).has_value(); }, 20000))
        << clsid;
    if (module) {
      // The current directory is the test's temporary folder, so this tells the program's own
      // folder from the one it was started in.
      EXPECT_EQ(plat::DirName(*module), KELVAST_BIN_DIR) << clsid;
    }
  }
  qputenv("XDG_CONFIG_HOME", previous);
  ASSERT_TRUE(started);
  EXPECT_EQ(name, "TARVION Vers 3.0");
}

TEST_F(StartupTest, StartupDialogScreenshot) {
  for (const QString& art : QDir(KELVAST_BIN_DIR).entryList({"*.bmp", "*.png", "*.pcx"}, QDir::Files))
    QFile::copy(QString(KELVAST_BIN_DIR) + "/" + art, QString::fromStdString(PathOf(art.toStdString())));
  WriteConfig("[CONFIGURAZIONE]\nporta_com=COM1\n");
  AddDevice(1);
  QImage shot;
  QRect picture, name;
  // The image and both areas are taken while the dialog is open, as it no longer is when Start
  // returns.
  WhenModal<CStartupDlg> grab([&](CStartupDlg* dialog) {
    shot = dialog->grab().toImage();
    picture = AreaIn(*dialog, *dialog->GetDlgItem(IDC_STARTUP_PICTURE));
    name = AreaIn(*dialog, *dialog->GetDlgItem(IDC_STARTUP_LABEL));
  });
  ASSERT_TRUE(Start());
  // Without this check a dialog that never appeared would show up only as an empty image.
  ASSERT_TRUE(grab.Done());
  EXPECT_TRUE(shot.save(ScreenshotPath("terminal-startup.png")));
  // The picture drawn, the program's name in dark digits under it.
  EXPECT_GT(DistinctColours(shot, picture), 8) << "no picture";
  EXPECT_GT(PixelsNear(shot, name, Qt::black, 150), 20) << "no name";
}

}  // namespace
