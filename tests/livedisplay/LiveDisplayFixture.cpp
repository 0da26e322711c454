/*
 * Gives each live display test a program folder of its own, a symlinked map of serial ports and a
 * simulated device behind a recorder, then drives the real dialogs against them. The program's
 * globals and the platform hooks are shared by all tests, so SetUp sets them anew and TearDown
 * puts the hooks, time scale and send time-out back. A test starts a device, opens the link, and
 * then hands RunDialog a script that waits, clicks and reads controls inside the modal loop.
 */
#include "LiveDisplayFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "CCalorix.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "components/ModuleLoader.h"
#include "profile/PrivateProfile.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "sync/TimeScale.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

namespace {

const char kLanguageFile[] =
    "[VIS_TEMP]\n"
    "S1=LIVE\nS2=TEMPERATURE\nS4=Sensor:\nS5=Output:\nS6=RTD\nS7=TC K\nS8=TC J\nS9=NPN\nS10=PNP\n"
    "S11=RELAY\nS12=0-10V\nS13=EXIT\nS14=ON\nS15=OFF\nS16=Alarm:\nS17=4-20mA\nS18=ACTION:\n"
    "S19=REVERSE\nS20=DIRECT\nS21=SET\nS22=MAX:\nS23=MIN:\nS24=SENSOR\nS25=Settings\nS26=LOT\n"
    "S27=SERIAL\ns28=Emergency\ns29=NO\ns30=YES\nS31=Hold\n"
    "[ERRORI]\n"
    "s7=SENSOR TYPE\ns8=UNKNOWN SENSOR\ns13=NO ANSWER\n";

int RunRegsvr(const QStringList& args) {
  QProcess p;
  p.start(QString(KELVAST_BIN_DIR) + "/regsvr", args);
  // False also when the program could not be started. After a kill the second wait lets the
  // process end before QProcess is destroyed.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  // A crash counts as -1 too, so only a normal exit with code 0 passes as a registration.
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

constexpr const char* kModules[] = {"Redmark.ocx", "Calorix.ocx", "fm20.dll"};

}  // namespace

// ---- PortWatch ------------------------------------------------------------------------------------

uint32_t PortWatch::OnEscape(int, uint32_t function) {
  std::lock_guard lock(m_mutex);
  if (function == plat::SETRTS) m_rts.push_back(Clock::now());
  return 0;
}

std::vector<PortWatch::Clock::time_point> PortWatch::RtsTimes() const {
  std::lock_guard lock(m_mutex);
  // The copy is made under the lock, so a test can walk it while further RTS calls are being
  // added.
  return m_rts;
}

// ---- the fixture ------------------------------------------------------------------------------------

void LiveDisplayTest::SetUpTestSuite() {
  plat::ModuleLoader::SetProgramFolder(KELVAST_BIN_DIR);
  for (const char* m : kModules) ASSERT_EQ(RunRegsvr({"/s", QString(KELVAST_BIN_DIR) + "/" + m}), 0) << m;
}

void LiveDisplayTest::TearDownTestSuite() {
  // Results are ignored here, so one failure does not keep the remaining modules registered.
  for (const char* m : kModules) RunRegsvr({"/s", "/u", QString(KELVAST_BIN_DIR) + "/" + m});
  plat::ModuleLoader::SetProgramFolder({});
}

void LiveDisplayTest::SetUp() {
  ASSERT_TRUE(m_programDir.isValid());
  const QString dir = m_programDir.path();
  QFile language(dir + "/Tarvion.TST");
  ASSERT_TRUE(language.open(QIODevice::WriteOnly));
  language.write(kLanguageFile);
  // Closed now so the text is on disk before anything reads or extends the file through
  // g_languageFile.
  language.close();
  plat::Resources::RegisterString(plat::AFX_IDS_APP_TITLE, "Tarvion");
  g_programDir = dir.toStdString();
  g_configFile = g_programDir + "/ZYL.INI";
  g_languageFile = g_programDir + "/Tarvion.TST";
  g_languageIndex = 0;
  g_comPort = 1;
  g_baudRate = 9600;

  // theApp outlives each test; OpenLinkAsAtStartUp, for one, leaves m_skipReconnect at 1.
  theApp.m_linkState = 0;
  theApp.m_skipReconnect = 0;
  theApp.m_startMessage = 1;
  theApp.m_firmwareRelease = 99;

  const char* ports = std::getenv("KELVAST_PORTS");
  // Must come before the assignment below, as a std::string cannot be built from a null pointer.
  ASSERT_NE(ports, nullptr);
  m_portsDir = ports;
  std::filesystem::create_directories(m_portsDir);
  // An entry of the map makes the map the machine's only ports: the machine's own are never tried.
  std::error_code ec;
  // The link may remain from an earlier test; with ec that is reported instead of thrown.
  std::filesystem::create_symlink(m_portsDir + "/no-such-device", m_portsDir + "/COM9", ec);

  plat::TimeScale::Set(0.01);  // every pause of a reopening or a switch becomes 200 ms
  g_deviceLink.SetSendTimeout(kSendTimeoutMs);
  plat::SetSerialFaults(&m_watch);

  m_answer = [](const plat::MessageBoxCall&) { return plat::IDCANCEL; };
  // The hook looks up m_answer at each call, so a test can replace it at any time, even between
  // two boxes. The call is stored first, so m_boxes already holds it while the answer runs.
  plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    return m_answer(call);
  });
}

// Runs even when SetUp stopped early or no device was started, hence the check of m_port. The link
// is closed before its port goes away, and the hook and the watch are removed because both point
// into this fixture.
void LiveDisplayTest::TearDown() {
  g_deviceLink.CancelPending();
  g_serialLink.DisattivaComunicazione();
  if (m_port) m_port->Stop();
  plat::SetMessageBoxHook({});
  plat::SetSerialFaults(nullptr);
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  plat::TimeScale::Set(1.0);
}

void LiveDisplayTest::StartDevice(std::shared_ptr<sim::SimDevice> device) {
  // A second call in one test, as after a hang-up, puts a new recorder and port in place of the
  // old ones, so Requests() and Port() must be fetched again. A failed assertion leaves only this
  // function; the caller still returns its simulator.
  m_recorder = std::make_shared<RecordingDevice>(std::move(device));
  m_port = std::make_unique<sim::SimPort>(m_recorder);
  ASSERT_TRUE(m_port->Start());
  ASSERT_TRUE(m_port->LinkAt(m_portsDir + "/COM1"));
}

sim::SimKelvastD& LiveDisplayTest::StartKelvastD(int family, double degrees) {
  m_kelvastD = std::make_shared<sim::SimKelvastD>(family);
  m_kelvastD->SetTemperature(degrees);
  StartDevice(m_kelvastD);
  return *m_kelvastD;
}

sim::SimKelvastT& LiveDisplayTest::StartKelvastT(bool pt100, double degrees) {
  m_kelvastT = std::make_shared<sim::SimKelvastT>(pt100);
  m_kelvastT->SetTemperature(degrees);
  StartDevice(m_kelvastT);
  return *m_kelvastT;
}

void LiveDisplayTest::OpenLinkAsAtStartUp() {
  // A failed opening returns here, before the port handle is used.
  ASSERT_EQ(
      g_serialLink.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr),
      SER_OK);
  g_serialLink.retHandleCommDevice()->EscapeCommFunction(plat::SETRTS);
  theApp.m_skipReconnect = 1;
}

int LiveDisplayTest::RunDialog(plat::DialogBase& dlg, const std::function<void()>& script) {
  // The zero timer fires once DoModal runs its event loop. Capturing by reference holds because
  // DoModal blocks until the dialog ends. A failed ASSERT in the script leaves only the script, so
  // the dialog is still closed, with -99; a dialog the script already ended keeps its own result.
  QTimer::singleShot(0, &dlg, [&dlg, &script] {
    script();
    if (dlg.isVisible()) dlg.EndDialog(kLeftOpen);
  });
  return dlg.DoModal();
}

bool LiveDisplayTest::WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  // Events are processed between checks, so the dialog goes on polling while its script waits.
  return QTest::qWaitFor(condition, timeoutMs);
}

QString LiveDisplayTest::Caption(plat::DialogBase& dlg, int id) {
  CLabelControl control;
  control.Attach(dlg.GetControl(id));
  return control.GetCaption();
}

LiveDisplayTest::GaugeState LiveDisplayTest::Gauge(plat::DialogBase& dlg) {
  CCalorix gauge;
  gauge.Attach(dlg.GetControl(1000));
  return {gauge.GetLowerEnd(), gauge.GetUpperEnd(), gauge.GetValue()};
}

long LiveDisplayTest::Lamp(plat::DialogBase& dlg) {
  CRedmark lamp;
  lamp.Attach(dlg.GetControl(1086));
  return lamp.GetValue();
}

void LiveDisplayTest::Click(plat::DialogBase& dlg, int id) {
  plat::Control* control = dlg.GetControl(id);
  ASSERT_NE(control, nullptr);
  auto* button = qobject_cast<QPushButton*>(control->Widget());
  ASSERT_NE(button, nullptr);
  // The handler runs before click() returns, and a disabled button ignores the click, so wait for
  // it to be enabled first.
  button->click();
}

QString LiveDisplayTest::Lang(const char* section, const char* key) {
  return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 100, g_languageFile));
}

QImage LiveDisplayTest::SaveScreenshot(QWidget& widget, const QString& name) {
  const QString dir = qEnvironmentVariable("KELVAST_SCREENSHOT_DIR", KELVAST_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  const QImage picture = widget.grab().toImage();
  // A failed save is recorded but the picture is still returned for the caller's checks.
  EXPECT_TRUE(picture.save(dir + "/" + name));
  return picture;
}
