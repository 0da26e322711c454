// The earlier build through its application object against simulated Kelvast(D) devices: the
// start-up (settings key, no start-message setting, three sends per command, its own start-up
// dialog), the about box that asks the device for its firmware, the frame's close that drops RTS
// first, the pictures both builds register and the commands the executable offers.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QtTest/QTest>
#include <mutex>

#include "CAboutDlg.h"
#include "CAccessWords.h"
#include "CLabelControl.h"
#include "CMainFrame.h"
#include "CMasterPassword.h"
#include "CStartupDlg.h"
#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "EarlierResources.h"
#include "PictureChecks.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "TerminalResources.h"
#include "registry/RegistryStore.h"
#include "serial/CommTypes.h"
#include "serial/SerialFaults.h"
#include "serial/SerialPort.h"
#include "simulator/SimFaults.h"
#include "ui/DialogUnits.h"
#include "ui/MenuResource.h"
#include "ui/Resources.h"

namespace {

// Keeps unanswered commands short: three sends take about 3 * 300 = 900 ms.
constexpr unsigned long kSendTimeoutMs = 300;

// Colours in the part of a screenshot that a child widget covers: 1 when nothing is drawn there.
int ColoursUnder(const QImage& shot, const QWidget* child) {
  // The area is clipped to the screenshot, so a child lying wholly outside it gives 0 colours
  // rather than a read past the edge.
  QSet<QRgb> colours;
  const QRect area = child->geometry().intersected(shot.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) colours.insert(shot.pixel(x, y));
  return int(colours.size());
}

// Records the modal-line calls the program makes, whether the link was open at the time, and fails
// the drop of RTS when asked to.
class EscapeWatch : public plat::SerialFaults {
 public:
  explicit EscapeWatch(bool failDrop) : m_failDrop(failDrop) {}
  uint32_t OnEscape(int, uint32_t function) override {
    std::lock_guard lock(m_mutex);
    // The link's state is taken at the moment of the call, which is what lets a test prove the
    // order of the call and the closing of the link.
    m_calls.push_back({function, g_serialLink.IsActive()});
    // Only the drop of RTS can be made to fail, with code 31; other functions get 0 in either
    // mode.
    return function == plat::CLRRTS && m_failDrop ? 31u : 0u;
  }
  struct Call {
    uint32_t function;
    bool linkOpen;
  };
  std::vector<Call> Calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }

 private:
  bool m_failDrop;
  mutable std::mutex m_mutex;
  std::vector<Call> m_calls;
};

// Runs the application object inside the test process. A test adds its devices first, then calls
// Start, and arms a WhenModal handler before any step that opens a modal dialog, because that step
// returns only when the dialog has closed.
class EarlierAppTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    CopyLanguageFile("ITA");
    // The configuration has to be in place before Start, as InitInstance does the start-up that
    // uses it.
    WriteConfig("[CONFIGURAZIONE]\r\nlingua=ITA\r\nporta_com=COM1\r\n");
    // The pictures come from the program folder.
    for (const QString& art : QDir(KELVAST_BIN_DIR).entryList({"*.png", "*.pcx"}, QDir::Files))
      QFile::copy(QString(KELVAST_BIN_DIR) + "/" + art, QString::fromStdString(PathOf(art.toStdString())));
  }
  void TearDown() override {
    if (m_app) m_app->DestroyMainWnd();
    m_app.reset();
    // g_deviceLink is global and outlives the application object, so the short time-out and the
    // send count would otherwise carry over into the next test.
    g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
    g_deviceLink.SetSendsPerCommand(CDeviceLink::kDefaultSendsPerCommand);
    TerminalFixture::TearDown();
  }
  bool Start() {
    m_app = std::make_unique<CTarvionApp>();
    const bool started = m_app->InitInstance();
    // Set after InitInstance, so nothing the start-up does to the time-out can replace the short
    // value.
    g_deviceLink.SetSendTimeout(kSendTimeoutMs);
    return started;
  }
  // Reads the text through a temporary wrapper and detaches it before it goes out of scope, so the
  // wrapper keeps no hold on the dialog's control.
  static QString Caption(plat::DialogBase* dialog, int id) {
    CLabelControl label;
    label.Attach(dialog->GetControl(id));
    const QString text = label.GetCaption();
    label.Detach();
    return text;
  }
  static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
    // qWaitFor processes events while it waits, so replies and dialog updates can still arrive on
    // this thread.
    return QTest::qWaitFor(condition, timeoutMs);
  }
  static QString Lang(const char* section, const char* key) { return LanguageText(section, key, "?"); }

  std::unique_ptr<CTarvionApp> m_app;
};

// Two registry keys are in play: the one under the company's name, which this build must leave
// alone, and the AppWizard default key, where no start-message value may appear.
TEST_F(EarlierAppTest, StartUpUsesTheDefaultKeyReadsAndWritesNoStartMessageAndSendsThreeTimes) {
  AddDevice(1);
  const std::string tarvionKey = plat::RegistryStore::AppKey("BRUNVELT Kelvast", "Tarvion", "Param");
  const std::string defaultKey =
      plat::RegistryStore::AppKey("Local AppWizard-Generated Applications", "Tarvion", "Param");
  // Planted as bait: a start-up that read this value would end with m_startMessage at 1 instead of
  // 0.
  plat::RegistryStore().SetDword(tarvionKey, "StartMessage", 1);

  ASSERT_TRUE(Start());
  EXPECT_EQ(m_app->m_startMessage, 0);
  EXPECT_EQ(g_deviceLink.SendsPerCommand(), 3u);
  EXPECT_TRUE(g_serialLink.IsActive());
  // Menu 129 has no help item; its about item stays.
  const std::optional<plat::MenuResource> menu = plat::Resources::LoadMenu(IDR_MENU_EXTENDED);
  ASSERT_TRUE(menu.has_value());
  // Counts an id through all levels of submenus. It is a std::function because the lambda has to
  // call itself by name.
  std::function<int(const std::vector<plat::MenuItem>&, int)> count = [&](const auto& items, int id) {
    int n = 0;
    for (const plat::MenuItem& item : items) n += (item.id == id) + count(item.items, id);
    return n;
  };
  EXPECT_EQ(count(menu->popups, ID_HELP_INDEX), 0);
  EXPECT_EQ(count(menu->popups, ID_APP_ABOUT), 1);
  // Strings 128 to 130 only: the live display's warnings of 131 to 134 are not in this build, even
  // once a live display has been made.
  { CTempViewDlg view(m_app->GetMainWnd()); }
  for (int id = 128; id <= 134; ++id) EXPECT_EQ(plat::Resources::HasString(id), id <= 130) << id;

  // Changed before the exit so that a build which saved the setting would leave a value under the
  // default key.
  m_app->m_startMessage = 1;
  EXPECT_EQ(m_app->ExitInstance(), 0);
  EXPECT_EQ(plat::RegistryStore().GetDword(tarvionKey, "StartMessage"), 1u);
  EXPECT_FALSE(plat::RegistryStore().GetDword(defaultKey, "StartMessage").has_value());
}

// The checks that need the live box run inside the handler, and its last step clicks OK to end the
// modal loop. Texts are copied out and compared after OnAppAbout returns.
TEST_F(EarlierAppTest, AboutBoxAsksTheDeviceForItsFirmwareShowsItsPicturesAndIgnoresEnter) {
  sim::SimPort& device = AddDevice(1);
  ASSERT_TRUE(Start());
  const int before = device.Requests();
  QString version, firmware;
  WhenModal<CAboutDlg> read([&](CAboutDlg* about) {
    version = Caption(about, CAboutDlg::IDC_VERSION);
    // The firmware text is filled in only when the device has replied, so the box can be open for
    // a while with an empty label.
    EXPECT_TRUE(WaitFor([&] { return !Caption(about, CAboutDlg::IDC_FIRMWARE).isEmpty(); }));
    firmware = Caption(about, CAboutDlg::IDC_FIRMWARE);
    const QImage shot = about->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath("earlier-about.png")));
    // Two pictures side by side, each showing a drawing, the OK button below them.
    QWidget* left = about->GetDlgItem(CAboutDlg::IDC_PICTURE);
    QWidget* right = about->GetDlgItem(1047);
    ASSERT_TRUE(left != nullptr && right != nullptr);
    // An area with nothing drawn has 1 colour, so more than 8 shows that a real picture was
    // loaded.
    EXPECT_GT(ColoursUnder(shot, left), 8);
    EXPECT_GT(ColoursUnder(shot, right), 8);
    EXPECT_LT(left->geometry().right(), right->geometry().left());
    const plat::DialogUnits du(about->font());
    // The expected place is given in dialog units and converted with the box's own font, so the
    // check holds whatever font size is in use.
    EXPECT_EQ(about->GetDlgItem(CAboutDlg::IDC_OK)->geometry(), du.MapDialogRect(QRect(104, 101, 62, 17)));
    // Enter does nothing, even with the focus on OK.
    about->GetDlgItem(CAboutDlg::IDC_OK)->setFocus();
    QTest::keyClick(about->GetDlgItem(CAboutDlg::IDC_OK), Qt::Key_Return);
    // The keypad's Enter is a different key from Return in Qt, so both are tried.
    QTest::keyClick(about, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(about->isVisible());
    QTest::mouseClick(about->GetDlgItem(CAboutDlg::IDC_OK), Qt::LeftButton);
  });
  m_app->OnAppAbout();
  ASSERT_TRUE(read.Done());
  EXPECT_EQ(version, "Versione 2.17");
  EXPECT_EQ(firmware, "Release FW: 23");
  EXPECT_EQ(device.Requests() - before, 1);
  EXPECT_TRUE(m_boxes.empty());
}

// The device falls silent only after Start, so the start-up gets its answers and the count covers
// the about box's command alone.
TEST_F(EarlierAppTest, AnUnansweredCommandGoesOutExactlyThreeTimes) {
  sim::SimPort& device = AddDevice(1);
  ASSERT_TRUE(Start());
  sim::SimFaults silent;
  silent.silent = true;
  device.SetFaults(silent);
  const int before = device.Requests();
  QString firmware;
  WhenModal<CAboutDlg> read([&](CAboutDlg* about) {
    // The error box appears once the command has given up, so waiting for it ensures that all the
    // sends are out before the box is closed.
    EXPECT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    firmware = Caption(about, CAboutDlg::IDC_FIRMWARE);
    QTest::keyClick(about, Qt::Key_Escape);
  });
  m_app->OnAppAbout();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s13"));
  EXPECT_EQ(m_boxes[0].style, unsigned(plat::MB_OK | plat::MB_ICONHAND));
  EXPECT_EQ(firmware, Lang("INFORMAZIONI", "s3"));
  // Three is the send count that start-up sets for each command, here with no reply to any of
  // them.
  EXPECT_EQ(device.Requests() - before, 3);
}

// Closes the box in three ways while its request is pending. Each way has its own DoModal result,
// so the check also shows that the intended path was taken.
TEST_F(EarlierAppTest, EveryWayOfClosingTheAboutBoxDropsTheRequest) {
  sim::SimPort& device = AddDevice(1);
  ASSERT_TRUE(Start());
  sim::SimFaults slow;
  slow.silent = true;  // the request stays unanswered while the box is open
  device.SetFaults(slow);
  struct Case {
    const char* way;
    int result;
    std::function<void(CAboutDlg*)> close;
  };
  const Case cases[] = {
      {"OK", 0, [](CAboutDlg* a) { QTest::mouseClick(a->GetDlgItem(CAboutDlg::IDC_OK), Qt::LeftButton); }},
      {"Esc", -2, [](CAboutDlg* a) { QTest::keyClick(a, Qt::Key_Escape); }},
      {"close box", -1, [](CAboutDlg* a) { a->close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    const int before = device.Requests();
    WhenModal<CAboutDlg> close([&](CAboutDlg* about) {
      // Waits for the first send, so that the box closes with a request really under way rather
      // than before it has gone out.
      EXPECT_TRUE(device.WaitForRequests(before + 1, std::chrono::milliseconds(5000)));
      c.close(about);
    });
    // The object lives until the end of the round, so the checks after DoModal show that closing
    // the box drops the request, not its destructor.
    CAboutDlg about(m_app->GetMainWnd());
    EXPECT_EQ(about.DoModal(), c.result);
    // Longer than the three sends would take: no repeat goes out and no failure comes back.
    EXPECT_FALSE(device.WaitForRequests(before + 2, std::chrono::milliseconds(4 * kSendTimeoutMs)));
    // Lets events run, so that a failure message still queued would show up in m_boxes before the
    // check.
    QTest::qWait(50);
    EXPECT_TRUE(m_boxes.empty());
  }
}

// Goes through the close twice, once with the RTS drop working and once with it failing. In both
// rounds the link must end closed and the window hidden; the failure only adds a message.
TEST_F(EarlierAppTest, ClosingTheFrameDropsRtsBeforeTheLinkCloses) {
  for (const bool failDrop : {false, true}) {
    SCOPED_TRACE(failDrop);
    m_boxes.clear();
    sim::SimPort& device = AddDevice(1);
    (void)device;
    ASSERT_TRUE(Start());
    EscapeWatch watch(failDrop);
    // Installed after Start, so modem-line calls made during the start-up are not counted.
    plat::SetSerialFaults(&watch);
    m_app->GetMainWnd()->MenuAction(plat::ID_APP_EXIT)->trigger();
    // Taken out before the first check that can leave the test, since watch is a local object and
    // the global pointer must not outlive it.
    plat::SetSerialFaults(nullptr);
    const std::vector<EscapeWatch::Call> calls = watch.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, unsigned(plat::CLRRTS));
    EXPECT_TRUE(calls[0].linkOpen);
    EXPECT_FALSE(g_serialLink.IsActive());
    EXPECT_FALSE(m_app->GetMainWnd()->isVisible());
    if (failDrop) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s32"));
      EXPECT_EQ(m_boxes[0].caption, "");
      EXPECT_EQ(m_boxes[0].style, unsigned(plat::MB_ICONEXCLAMATION));
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    // Each round builds a new application, so the old window and object go first; TearDown would
    // only deal with the last one.
    m_app->DestroyMainWnd();
    m_app.reset();
  }
}

// The dialog exists only while InitInstance runs, so the handler copies its image and geometry
// into locals, and the comparisons follow after Start.
TEST_F(EarlierAppTest, StartupDialogKeepsItsTemplateGeometryAndCaption) {
  AddDevice(1);
  QImage shot;
  QRect dialogRect, pictureRect, nameRect, expectedDialog, expectedName, expectedPicture;
  QSize pictureSize;
  QString caption;
  // Starts as true so that the final check fails if the handler never ran.
  bool framed = true;
  WhenModal<CStartupDlg> grab([&](CStartupDlg* dialog) {
    shot = dialog->grab().toImage();
    const plat::DialogUnits du(dialog->font());
    expectedDialog = du.MapDialogRect(QRect(0, 0, 362, 127));
    expectedName = du.MapDialogRect(QRect(0, 105, 360, 20));
    expectedPicture = du.MapDialogRect(QRect(0, 0, 362, 101));
    dialogRect = dialog->rect();
    if (auto* picture = qobject_cast<QLabel*>(dialog->GetDlgItem(IDC_STARTUP_PICTURE))) {
      pictureRect = picture->geometry();
      pictureSize = picture->pixmap().size();
    }
    if (QWidget* name = dialog->GetDlgItem(IDC_STARTUP_LABEL)) {
      nameRect = name->geometry();
      // The name may be one of the dialog's registered controls or a plain label, and its text is
      // read in the way that fits.
      if (dialog->GetControl(IDC_STARTUP_LABEL) != nullptr) {
        caption = Caption(dialog, IDC_STARTUP_LABEL);
      } else if (auto* plain = qobject_cast<QLabel*>(name)) {
        caption = plain->text();
      }
    }
    framed = false;
    for (QFrame* frame : dialog->findChildren<QFrame*>()) framed = framed || frame->frameShape() == QFrame::Box;
  });
  ASSERT_TRUE(Start());
  ASSERT_TRUE(grab.Done());
  EXPECT_TRUE(shot.save(ScreenshotPath("earlier-startup.png")));
  // The picture drawn at the top, the program's name drawn under it.
  EXPECT_GT(DistinctColours(shot, pictureRect), 8) << "no picture";
  EXPECT_GT(DistinctColours(shot, nameRect), 2) << "no name";
  EXPECT_EQ(dialogRect.size(), expectedDialog.size());
  EXPECT_FALSE(pictureSize.isEmpty());
  // At the top left, not centred, filling its box: no grey strip beside it, the name under
  // its middle.
  EXPECT_EQ(pictureRect, expectedPicture);
  EXPECT_EQ(pictureSize, expectedPicture.size());
  // The last 8 pixel columns of the picture: with right() at 361 they run from 354 to 361.
  const QRect rightEdge(pictureRect.right() - 7, pictureRect.top(), 8, pictureRect.height());
  // A pixel one in from the dialog's bottom right corner serves as the background colour to look
  // for.
  const QColor grey = shot.pixelColor(dialogRect.right() - 1, dialogRect.bottom() - 1);
  // Some grey may belong to the picture itself, so just under a tenth is allowed: for a strip 8 by
  // 200, up to 159 of 1600 pixels.
  EXPECT_LT(PixelsNear(shot, rightEdge, grey, 30), rightEdge.width() * rightEdge.height() / 10) << "grey strip";
  EXPECT_EQ(nameRect, expectedName);
  EXPECT_EQ(caption, "TARVION");
  EXPECT_FALSE(framed);
}

// Takes a copy of the registered names after each registration, so that a name replaced by the
// second one is still checked.
TEST_F(EarlierAppTest, EveryPictureEitherBuildRegistersIsShipped) {
  // The fixture's folder holds what the build put into the program folder.
  plat::Resources::Clear();
  RegisterTerminalResources();
  const std::map<int, QString> tarvion = plat::Resources::BitmapFiles();
  RegisterEarlierResources();
  const std::map<int, QString> earlier = plat::Resources::BitmapFiles();
  // Guards against a registration that added nothing, with which the loops below would pass
  // without testing a file.
  ASSERT_TRUE(tarvion.count(IDB_ABOUT) == 1 && earlier.count(IDB_ABOUT_RIGHT) == 1);
  for (const std::map<int, QString>& files : {tarvion, earlier}) {
    for (const auto& [id, name] : files) {
      SCOPED_TRACE(name.toStdString());
      // QImage is null for a missing file and also for one that Qt cannot decode, so both cases
      // are caught.
      EXPECT_FALSE(QImage(QString::fromStdString(PathOf(name.toStdString()))).isNull()) << id;
    }
  }
}

TEST_F(EarlierAppTest, OffersTheAccessWordCommandsButNotTheMasterPassword) {
  // Runs the real executable and gives its exit code. A failed start, a crash or a run of more
  // than 30 seconds gives -1, which none of the expected codes equals.
  auto run = [](const QStringList& args, const QByteArray& input) {
    QProcess program;
    program.start(QString(KELVAST_BIN_DIR) + "/TarvionEarlier", args);
    program.write(input);
    // Closing the input gives the program an end of file, so it cannot hang waiting for more text.
    program.closeWriteChannel();
    if (!program.waitForFinished(30000)) {
      program.kill();
      // Waits for the killed process to end before the QProcess object is destroyed.
      program.waitForFinished();
      return -1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  };
  // Both master-password options must end with code 2, and afterwards no master password may be
  // set.
  EXPECT_EQ(run({"--set-master-password"}, "Segreta-1\n"), 2);
  EXPECT_EQ(run({"--clear-master-password"}, {}), 2);
  EXPECT_FALSE(CMasterPassword().IsSet());
  ASSERT_EQ(run({"--set-access-word", "1"}, "CALIBRA_XYZ\n"), 0);
  // Checked from the test's own process, so the word must have reached storage that both processes
  // share, not just the child's memory.
  EXPECT_TRUE(CAccessWords().Matches("CALIBRA_XYZ"));
  EXPECT_EQ(run({"--clear-access-word", "1"}, {}), 0);
  EXPECT_FALSE(CAccessWords().IsSet(1));
}

}  // namespace
