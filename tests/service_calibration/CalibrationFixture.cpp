/*
 * Gives each calibration test a temporary program folder, a simulated board on COM1 and a way to
 * drive modal dialogs. SetUp points the program's globals at that folder and records message boxes
 * through a hook; StartBoard then links the board's port and opens the serial link on it. Run
 * executes the test's script inside the dialog's own event loop, where WaitFor, Click and the
 * caption readers act on the live controls. TearDown closes the link before the port and restores
 * the globals that would otherwise leak into the next test.
 */
#include "CalibrationFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "CLabelControl.h"
#include "CRedmark.h"
#include "PictureChecks.h"
#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "components/ModuleLoader.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "ui/FontForFace.h"
#include "ui/Resources.h"

namespace {
constexpr unsigned long kSendTimeoutMs = 600;  // short, yet long enough for a loaded machine
}

// Registers the control modules once for the whole suite by running regsvr on each; a module that
// fails to register stops the setup with its name.
void CalibrationTest::SetUpTestSuite() {
  plat::ModuleLoader::SetProgramFolder(KELVAST_BIN_DIR);
  for (const char* module : {"fm20.dll", "Calorix.ocx", "Redmark.ocx"}) {
    QProcess regsvr;
    regsvr.start(QString(KELVAST_BIN_DIR) + "/regsvr", {"/s", QString(KELVAST_BIN_DIR) + "/" + module});
    ASSERT_TRUE(regsvr.waitForFinished(30000));
    ASSERT_EQ(regsvr.exitCode(), 0) << module;
  }
}

void CalibrationTest::SetUp() {
  ASSERT_TRUE(m_dir.isValid());
  const std::string dir = m_dir.path().toStdString();
  ASSERT_TRUE(QFile::copy(QString(KELVAST_TERMINAL_RESOURCES) + "/Tarvion.ING", m_dir.path() + "/Tarvion.ING"));
  // QFile::copy carries the permissions over, so a read-only resource would give a copy that
  // cannot be written.
  QFile(m_dir.path() + "/Tarvion.ING").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  g_programDir = dir;
  g_configFile = dir + "/ZYL.INI";
  g_languageFile = dir + "/Tarvion.ING";
  g_languageIndex = 1;
  g_comPort = 1;
  g_baudRate = 9600;
  g_extendedMode = 0;
  g_lcdFont = plat::FontForFace("LcdD", 24);
  // Needs g_configFile, set above.
  WriteConfig("[URCA]\nMUL_PRECIS=27\n[VALORI_DEFAULT]\nRTD_GRADI_LOW=0\nRTD_GRADI_HIGH=212\nTC_GRADI_LOW=0\nTC_GRADI_HIGH=800\n");
  plat::Resources::RegisterString(plat::AFX_IDS_APP_TITLE, "Tarvion");

  m_portsDir = dir + "/ports";
  std::filesystem::create_directories(m_portsDir);
  // The link looks up COM ports through this variable, so it is set before StartBoard opens one.
  setenv("KELVAST_PORTS", m_portsDir.c_str(), 1);
  g_deviceLink.SetSendTimeout(kSendTimeoutMs);

  m_answer = [](const plat::MessageBoxCall&) { return plat::IDCANCEL; };
  // m_answer is looked up at each call, so a test can replace it at any time. The box is recorded
  // first, so an answer function already finds the current one in m_boxes.
  plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    return m_answer(call);
  });
}

// The link is cancelled and closed while the simulated port still exists.
void CalibrationTest::TearDown() {
  g_deviceLink.CancelPending();
  g_serialLink.DisattivaComunicazione();
  g_serialLink.EliminaMessaggiPendenti();
  // Null when the test started no board.
  if (m_port) m_port->Stop();
  m_port.reset();
  // The hook holds a pointer to this fixture and must not outlive it.
  plat::SetMessageBoxHook({});
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  g_lcdFont.reset();
  g_extendedMode = 0;
  g_languageFile.clear();
  g_configFile.clear();
}

void CalibrationTest::WriteConfig(const std::string& text) const {
  std::ofstream(g_configFile, std::ios::binary | std::ios::trunc) << text;
}

CutBoard& CalibrationTest::StartCutBoard(int family) {
  auto board = std::make_shared<CutBoard>(family);
  // m_board shares ownership, so the returned reference stays valid until another board replaces
  // this one.
  StartBoard(board);
  return *board;
}

// Plugs the same board back in: a new port and COM1 link, with the board's memory kept. The serial
// link is not reopened here.
void CalibrationTest::PutBack() {
  m_port = std::make_unique<sim::SimPort>(m_board);
  EXPECT_TRUE(m_port->Start());
  EXPECT_TRUE(m_port->LinkAt(m_portsDir + "/COM1"));
}

sim::SimKelvastD& CalibrationTest::StartBoard(int family) {
  return StartBoard(std::make_shared<sim::SimKelvastD>(family));
}

sim::SimKelvastD& CalibrationTest::StartBoard(std::shared_ptr<sim::SimKelvastD> board) {
  m_board = std::move(board);
  m_port = std::make_unique<sim::SimPort>(m_board);
  EXPECT_TRUE(m_port->Start());
  // The COM1 link must exist before the next call opens port 1.
  EXPECT_TRUE(m_port->LinkAt(m_portsDir + "/COM1"));
  EXPECT_EQ(g_serialLink.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr),
            SER_OK);
  if (plat::SerialPort* port = g_serialLink.retHandleCommDevice()) port->EscapeCommFunction(plat::SETRTS);
  return *m_board;
}

int CalibrationTest::Run(plat::DialogBase& dlg, const std::function<void()>& script) {
  // The zero timer fires once DoModal runs its event loop, so the script meets a live dialog.
  // Capturing by reference works because Run stays in DoModal meanwhile. A failed ASSERT leaves
  // just the script, and the dialog is still closed below.
  QTimer::singleShot(0, &dlg, [&dlg, &script] {
    script();
    // A dialog that ended by itself keeps its own result; kLeftOpen marks one that was still up.
    if (dlg.IsRunning() && dlg.isVisible()) dlg.EndDialog(kLeftOpen);
  });
  return dlg.DoModal();
}

bool CalibrationTest::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  // Events are processed during the wait, so the dialog's polling and redraws go on; a plain sleep
  // would stall them.
  return QTest::qWaitFor(condition, timeoutMs);
}

QString CalibrationTest::Caption(plat::DialogBase& dlg, int id) {
  CLabelControl control;
  control.Attach(dlg.GetControl(id));
  return control.GetCaption();
}

long CalibrationTest::Lamp(plat::DialogBase& dlg, int id) {
  CRedmark lamp;
  lamp.Attach(dlg.GetControl(id));
  return lamp.GetValue();
}

bool CalibrationTest::Enabled(plat::DialogBase& dlg, int id) {
  CLabelControl control;
  control.Attach(dlg.GetControl(id));
  return control.GetEnabled();
}

void CalibrationTest::Click(plat::DialogBase& dlg, int id) {
  plat::Control* control = dlg.GetControl(id);
  // A failed ASSERT returns from Click alone, and the calling script carries on.
  ASSERT_NE(control, nullptr);
  auto* button = qobject_cast<QPushButton*>(control->Widget());
  ASSERT_NE(button, nullptr);
  button->click();
}

QImage CalibrationTest::SaveScreenshot(QWidget& widget, const QString& name) {
  // The environment variable overrides the folder compiled in.
  const QString dir = qEnvironmentVariable("KELVAST_SCREENSHOT_DIR", KELVAST_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QImage picture = widget.grab().toImage();
  EXPECT_TRUE(picture.save(dir + "/" + name));
  return picture;
}

void CalibrationTest::ExpectDrawn(plat::DialogBase& dlg, const QImage& picture, std::initializer_list<int> lcdFields,
                                  int lamp) {
  const QStringList blank = BlankButtons(dlg, picture);
  EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
  for (int id : lcdFields) {
    // Counts pixels close to the LCD green and asks for more than 20, so an empty field fails
    // while the digits themselves do not matter.
    EXPECT_GT(PixelsNear(picture, AreaIn(dlg, *dlg.GetDlgItem(id)), QColor(0, 198, 0), 120), 20)
        << "no lit digits in field " << id;
  }
  // An id of 0 skips the lamp.
  if (lamp) {
    const long c = Lamp(dlg, lamp);  // 0x00BBGGRR
    // Red is the lowest byte: 0x0000C600 gives (0, 198, 0).
    const QColor colour(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF));
    EXPECT_GT(PixelsNear(picture, AreaIn(dlg, *dlg.GetDlgItem(lamp)), colour), 20) << "lamp not drawn in its colour";
  }
}

QString CalibrationTest::Lang(const char* section, const char* key) {
  // A missing key gives an empty text, and the size of 200 bounds what is returned.
  return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 200, g_languageFile));
}

int16_t CalibrationTest::Signed(uint8_t word) const {
  const uint16_t n = m_board->Word(word);
  // Opens the word's 7-bit halves into whole bytes before decoding the sign: 300 is 2 * 128 + 44,
  // so Decode16 gets 0x022C.
  return g_valueCodec.Decode16(static_cast<uint16_t>((n >> 7) << 8 | (n & 0x7F)));
}
