// The display goes away under a running program (the session ends, the X server is lost): each
// program of the suite ends with status 1 and no signal, idle and with the terminal's live display
// polling a simulated device, and the terminal keeps its settings as at a normal end.
//
// Each case runs the real program from a copy of the program folder on an X server of its own,
// opens what a user would open from the keyboard, and then kills the server.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include <signal.h>

#include "RecordingDevice.h"
#include "TerminalOnScreen.h"
#include "XvfbServer.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"

namespace {

struct SessionCase {
  const char* name;
  const char* program;
  const char* window;  // its main window's title
  bool liveDisplay;    // the live display polls the Kelvast(D) when the display goes
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

// A copy of the program folder, its simulated devices and an X server of its own.
class ProgramOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::Available()) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(m_work.isValid());
    m_bin = m_work.filePath("bin");
    QProcess copy;
    copy.start("cp", {"-a", QString(KELVAST_BIN_DIR), m_bin});
    ASSERT_TRUE(copy.waitForFinished(60000) && copy.exitCode() == 0);
    // The shipped texts and settings, the Kelvast(D) on COM1 and the Kelvast(T) on COM2.
    for (const char* file : {"Tarvion.ITA", "Tarvion.ING", "Tarvion.FRA", "Tarvion.TED", "Tarvion.SPA", "ZYL.INI"}) {
      QFile::remove(m_bin + "/" + file);
      ASSERT_TRUE(QFile::copy(QString(KELVAST_TERMINAL_RESOURCES) + "/" + file, m_bin + "/" + file)) << file;
    }
    const std::string zyl = (m_bin + "/ZYL.INI").toStdString();
    ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "porta_com", "COM1", zyl));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "lingua", "ITA", zyl));
    QFile zyls(m_bin + "/ZylS.ini");
    ASSERT_TRUE(zyls.open(QIODevice::WriteOnly));
    zyls.write("[CONFIGURAZIONE]\r\nlingua=2\r\nporta_com=COM2\r\n");
    zyls.close();
    ASSERT_TRUE(QDir().mkpath(m_work.filePath("ports")));
    m_deviceD = std::make_shared<sim::SimKelvastD>();
    m_deviceD->SetTemperature(21.5);
    m_recorder = std::make_shared<RecordingDevice>(m_deviceD);
    for (auto [com, device] : {std::pair<int, std::shared_ptr<sim::SimDevice>>{1, m_recorder},
                               {2, std::make_shared<sim::SimKelvastT>()}}) {
      m_devices.push_back(std::make_unique<sim::SimPort>(device));
      ASSERT_TRUE(m_devices.back()->Start());
      ASSERT_TRUE(m_devices.back()->LinkAt(m_work.filePath("ports/COM%1").arg(com).toStdString()));
    }
    QString error;
    ASSERT_TRUE(m_server.Start(error)) << error.toStdString();
  }

  void TearDown() override {
    if (m_program.state() != QProcess::NotRunning) {
      m_program.kill();
      m_program.waitForFinished(10000);
    }
    m_server.Kill();
  }

  void Run(const QString& program, QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_server.Display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("KELVAST_PORTS", m_work.filePath("ports"));
    env.insert("XDG_CONFIG_HOME", m_work.filePath("config"));
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_bin);
    m_program.setProcessChannelMode(channels);
    m_program.start(m_bin + "/" + program, {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
  }

  // Runs `program` and waits for its main window (titled `window`); with liveDisplay, opens the
  // terminal's live display from the keyboard and waits for the simulator's reading.
  void ShowProgram(const char* program, const char* window, bool liveDisplay,
                   QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) {
    Run(program, channels);
    TerminalOnScreen screen(m_server);
    const uint32_t shown = QString(program).startsWith("Tarvion") ? screen.WaitForFrame(60000)
                                                                  : m_server.WaitForWindow(window, 60000);
    ASSERT_NE(shown, 0u) << window << " did not show";
    if (!liveDisplay) return;
    const QString caption = QString::fromStdString(
        plat::GetPrivateProfileString("VIS_TEMP", "S1", "", 100, (m_bin + "/Tarvion.ITA").toStdString()));
    const uint32_t display = screen.OpenLiveDisplay(shown, caption, 60000);
    ASSERT_NE(display, 0u) << "the live display did not open";
    double match = 0;
    EXPECT_TRUE(screen.WaitForReading(display, "21.5", 60000, nullptr, &match)) << "reading match " << match;
  }

  // The terminal keeps its settings as its normal end keeps them.
  void ExpectSettingsKept() {
    QFile store(m_work.filePath("config/kelvast/registry.ini"));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_TRUE(store.readAll().contains("StartMessage"));
  }

  QTemporaryDir m_work;
  QString m_bin;
  std::shared_ptr<sim::SimKelvastD> m_deviceD;
  std::shared_ptr<RecordingDevice> m_recorder;
  std::vector<std::unique_ptr<sim::SimPort>> m_devices;
  XvfbServer m_server;
  QProcess m_program;
};

class SessionEndTest : public ProgramOnScreen, public testing::WithParamInterface<SessionCase> {};

TEST_P(SessionEndTest, ProgramEndsWithoutASignalWhenItsDisplayGoes) {
  const SessionCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ShowProgram(c.program, c.window, c.liveDisplay));

  m_server.Kill();
  ASSERT_TRUE(m_program.waitForFinished(30000)) << c.program << " did not end with its display";
  EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << c.program << " died of a signal";
  // The toolkit's status for a lost display.
  EXPECT_EQ(m_program.exitCode(), 1);
  if (QString(c.program) == "Tarvion") ExpectSettingsKept();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SessionEndTest,
    testing::Values(SessionCase{"TarvionIdle", "Tarvion", "Tarvion", false},
                    SessionCase{"TarvionPolling", "Tarvion", "Tarvion", true},
                    SessionCase{"TarvionEarlierIdle", "TarvionEarlier", "Tarvion", false},
                    SessionCase{"TarvionEarlierPolling", "TarvionEarlier", "Tarvion", true},
                    SessionCase{"KelvastTIdle", "KelvastT", "KELVAST(T)", false},
                    SessionCase{"KelvastIdle", "Kelvast", "Kelvast", false}),
    [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// The end of a session that comes as a signal (the terminal the program was started from goes,
// the session's processes are asked to end): each program closes as at a lost display and ends with
// the status a shell gives that signal, not by the signal.
struct SignalCase {
  const char* name;
  const char* program;
  const char* window;
  bool liveDisplay;
  int signalNumber;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SessionSignalTest : public ProgramOnScreen, public testing::WithParamInterface<SignalCase> {};

TEST_P(SessionSignalTest, ProgramEndsInOrderOnTheSessionsSignal) {
  const SignalCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(ShowProgram(c.program, c.window, c.liveDisplay));

  ASSERT_EQ(::kill(static_cast<pid_t>(m_program.processId()), c.signalNumber), 0);
  ASSERT_TRUE(m_program.waitForFinished(30000)) << c.program << " did not end on the signal";
  EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << c.program << " died of the signal";
  EXPECT_EQ(m_program.exitCode(), 128 + c.signalNumber);
  if (QString(c.program) == "Tarvion") ExpectSettingsKept();
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SessionSignalTest,
    testing::Values(SignalCase{"TarvionPollingTerm", "Tarvion", "Tarvion", true, SIGTERM},
                    SignalCase{"TarvionEarlierHangUp", "TarvionEarlier", "Tarvion", false, SIGHUP},
                    SignalCase{"KelvastTTerm", "KelvastT", "KELVAST(T)", false, SIGTERM},
                    SignalCase{"KelvastInterrupt", "Kelvast", "Kelvast", false, SIGINT}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// The session ends while a write of the live display is on the wire, as the board takes one of its
// words: the program lets the batch end first, then ends with the session's status, and the board
// holds the whole write. The keys are a user's: MAX typed over, the write button reached by Tab.
struct MidWriteCase {
  const char* name;
  const char* program;
  int signalNumber;  // 0: the display goes away
  int atWrite;       // the word of the write (0 = MAX) as whose arrival the session ends
  bool deadLine;     // the line goes dead at that word
};

void PrintTo(const MidWriteCase& c, std::ostream* out) { *out << c.name; }

class SessionEndMidWriteTest : public ProgramOnScreen, public testing::WithParamInterface<MidWriteCase> {};

TEST_P(SessionEndMidWriteTest, TheWriteOnTheWireEndsWholeBeforeTheProgram) {
  const MidWriteCase& c = GetParam();
  const MemoryImage before = m_deviceD->Memory();
  ASSERT_NO_FATAL_FAILURE(ShowProgram(c.program, "Tarvion", true, QProcess::SeparateChannels));
  TerminalOnScreen screen(m_server);
  const QString caption = QString::fromStdString(
      plat::GetPrivateProfileString("VIS_TEMP", "S1", "", 100, (m_bin + "/Tarvion.ITA").toStdString()));
  const uint32_t display = m_server.FindWindow(caption);
  ASSERT_NE(display, 0u);
  const pid_t pid = static_cast<pid_t>(m_program.processId());
  if (c.deadLine) m_recorder->SilenceFromWrite(c.atWrite);
  QElapsedTimer sinceTheSignal;
  m_recorder->AtWrite(c.atWrite, [this, &c, pid, &sinceTheSignal] {
    sinceTheSignal.start();
    if (c.signalNumber != 0)
      ::kill(pid, c.signalNumber);
    else
      m_server.Kill();
  });
  // MAX: 150 typed over what the field shows; then five Tabs (MIN, the action, the emergency
  // action, the hold status) to the write button, and Space.
  ASSERT_TRUE(m_server.PressKey(display, 'a', 4));
  for (const uint32_t key : {uint32_t('1'), uint32_t('5'), uint32_t('0')}) ASSERT_TRUE(m_server.PressKey(display, key));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(m_server.PressKey(display, 0xff09));
  ASSERT_TRUE(m_server.PressKey(display, ' '));
  ASSERT_TRUE(m_program.waitForFinished(30000)) << c.program << " did not end";
  EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << c.program << " died of a signal";
  EXPECT_EQ(m_program.exitCode(), c.signalNumber != 0 ? 128 + c.signalNumber : 1);
  // What the program said of itself on standard error (the toolkit's own notes left out).
  QString told;
  for (const QString& line : QString::fromUtf8(m_program.readAllStandardError()).split('\n'))
    if (line.startsWith("Tarvion: ")) told += line + '\n';
  if (c.deadLine) {
    // The wait ended at the first failed exchange (four sends of 3 s), and what the board did not
    // take is named.
    EXPECT_LT(sinceTheSignal.elapsed(), 12000 + 5000);
    EXPECT_TRUE(told.endsWith("(words 8, 52)\n")) << told.toStdString();
    return;
  }
  EXPECT_EQ(told, "");
  // MAX, the action and word 52 all reached the board, each once: the write went out whole.
  std::vector<int> written;
  for (size_t i = 0; i < m_recorder->Count(); ++i) {
    const RecordingDevice::Frame f = m_recorder->FrameAt(i);
    if (!f.empty() && f[0] > 0xC0) written.push_back(f[0] - 0xC1);
  }
  EXPECT_EQ(written, (std::vector<int>{EE_THRESHOLD_MAX, EE_ACTION, EE_FLAGS}));
  const MemoryImage after = m_deviceD->Memory();
  EXPECT_NE(after[EE_THRESHOLD_MAX / 2], before[EE_THRESHOLD_MAX / 2]);
  for (unsigned w = 0; w <= EE_LAST_WORD; w += 2) {
    if (w != EE_THRESHOLD_MAX) {
      EXPECT_EQ(after[w / 2], before[w / 2]) << "word " << w;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SessionEndMidWriteTest,
    testing::Values(MidWriteCase{"TarvionTermAtTheFirstWord", "Tarvion", SIGTERM, 0, false},
                    MidWriteCase{"TarvionDisplayGoneAtTheSecondWord", "Tarvion", 0, 1, false},
                    MidWriteCase{"TarvionEarlierHangUpAtTheSecondWord", "TarvionEarlier", SIGHUP, 1, false},
                    MidWriteCase{"TarvionTermAsTheLineDies", "Tarvion", SIGTERM, 1, true}),
    [](const testing::TestParamInfo<MidWriteCase>& info) { return std::string(info.param.name); });

}  // namespace
