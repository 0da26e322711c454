// The serial-port control over a pseudo-terminal in a private port map, and the forms timer.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "forms/CommControl.h"
#include "forms/FormTimer.h"
#include "serial/PseudoTerminal.h"
#include "sync/Tick.h"

namespace {

// Each test gets its own map folder in which COM2 leads to the pseudo-terminal. KELVAST_PORTS
// points there before a control opens anything, so 2 is the one number that can open and the
// machine's real ports stay out of the tests.
class CommControlTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvast forms-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_ports = pattern;
    if (const char* old = std::getenv("KELVAST_PORTS")) m_old = old;
    setenv("KELVAST_PORTS", m_ports.c_str(), 1);
    ASSERT_TRUE(m_pty.IsOpen());
    ASSERT_TRUE(m_pty.LinkAsComPort(m_ports, 2));
  }
  void TearDown() override {
    setenv("KELVAST_PORTS", m_old.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(m_ports, ec);
  }
  std::string m_ports, m_old;
  plat::PseudoTerminal m_pty;
};

TEST_F(CommControlTest, OpenErrorsAndStates) {
  plat::CommControl c;
  EXPECT_EQ(c.SetOutput("x"), plat::CommControl::kPortNotOpen);
  EXPECT_EQ(c.SetInBufferCount(0), plat::CommControl::kPortNotOpen);
  EXPECT_EQ(c.Input(), "");
  EXPECT_EQ(c.SetPortOpen(false), 0u);  // closing a closed port does nothing
  EXPECT_EQ(c.SetCommPort(0), plat::CommControl::kInvalidPort);
  ASSERT_EQ(c.SetCommPort(5), 0u);
  EXPECT_EQ(c.SetPortOpen(true), plat::CommControl::kInvalidPort);  // not in the map
  ASSERT_EQ(c.SetCommPort(2), 0u);
  ASSERT_EQ(c.SetPortOpen(true), 0u);
  EXPECT_EQ(c.SetPortOpen(true), plat::CommControl::kPortAlreadyOpen);
  EXPECT_EQ(c.SetCommPort(3), plat::CommControl::kNotWhileOpen);
  // A second control finds the port held by the first and gets the same code that the first got
  // for opening twice.
  plat::CommControl other;
  other.SetCommPort(2);
  EXPECT_EQ(other.SetPortOpen(true), plat::CommControl::kPortAlreadyOpen);  // in use
  // No settings were given before the opening, so this is the speed a fresh control starts with,
  // read back from the terminal's other end.
  EXPECT_EQ(m_pty.SlaveBaud(), 19200u);
}

TEST_F(CommControlTest, BytesPassBothWaysAndBuffersEmpty) {
  plat::CommControl c;
  c.SetCommPort(2);
  ASSERT_EQ(c.SetPortOpen(true), 0u);
  // The length is given because the frame holds zero bytes: built from the bare literal, the
  // string would end after "S\x02", two bytes instead of seven.
  const std::string frame("S\x02\x00\x03\xC8\x00\xE0", 7);
  ASSERT_EQ(c.SetOutput(frame), 0u);
  EXPECT_TRUE(c.WaitOutputSent(1000));
  char got[7] = {};
  ASSERT_EQ(m_pty.Read(got, 7, 1000), 7u);
  EXPECT_EQ(std::string(got, 7), frame);

  // Input waits for the first byte, bounded, then takes everything waiting.
  const uint32_t start = plat::GetTickCount();
  EXPECT_EQ(c.Input(150), "");
  // The wait was 150 ms; accepting 140 leaves room for the granularity of the tick counter.
  EXPECT_GE(plat::TickElapsed(start, plat::GetTickCount()), 140u);
  const std::string reply("\xFF\x80\x00\x01", 4);
  ASSERT_TRUE(m_pty.Write(reply.data(), reply.size()));
  EXPECT_EQ(c.Input(1000), reply);

  ASSERT_TRUE(m_pty.Write("late", 4));
  // The bytes arrive on their own time, so the count is polled for up to two seconds while the
  // event loop runs. Emptying the buffer before all four are in could leave some for the last
  // Input to return.
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.InBufferCount() == 4; }, 2000));
  EXPECT_EQ(c.SetInBufferCount(0), 0u);
  EXPECT_EQ(c.InBufferCount(), 0u);
  EXPECT_EQ(c.Input(), "");
}

// All cases run on one control, so their order matters: a refused text must leave what the last
// accepted one set. After "1200,o,5,1.5" is taken, "9600,X,8,1" fails on its parity letter and the
// control still answers "1200,O,5,1.5", not a mix with the new speed.
TEST_F(CommControlTest, SettingsTextSetsTheLineOrIsRefusedWhole) {
  plat::CommControl c;
  struct Case {
    const char* text;
    bool taken;
    const char* after;  // the settings the control then holds
  } cases[] = {
      {"9600,N,8,1", true, "9600,N,8,1"},   {" 4800 , e , 7 , 2 ", true, "4800,E,7,2"},
      {"1200,o,5,1.5", true, "1200,O,5,1.5"}, {"9600,X,8,1", false, "1200,O,5,1.5"},
      {"9600,N,9,1", false, "1200,O,5,1.5"}, {"9600,N,8,3", false, "1200,O,5,1.5"},
      {"9600,N,8", false, "1200,O,5,1.5"},   {"-9600,N,8,1", false, "1200,O,5,1.5"},
      {"9600,N,8,1,1", false, "1200,O,5,1.5"}, {"", false, "1200,O,5,1.5"},
      {"19200,n,8,1", true, "19200,N,8,1"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.SetSettings(k.text), k.taken ? 0u : plat::CommControl::kInvalidPropertyValue) << k.text;
    EXPECT_EQ(c.Settings(), k.after) << k.text;
  }
  ASSERT_EQ(c.SetSettings("9600,N,8,1"), 0u);
  c.SetCommPort(2);
  ASSERT_EQ(c.SetPortOpen(true), 0u);
  EXPECT_EQ(m_pty.SlaveBaud(), 9600u);  // the opening used the settings
  // With the port open, even a well-formed text is refused, and the stored settings stay as they
  // were.
  EXPECT_EQ(c.SetSettings("4800,N,8,1"), plat::CommControl::kNotWhileOpen);
  EXPECT_EQ(c.Settings(), "9600,N,8,1");
}

TEST(FormTimer, TicksDueInsideTheHandlerAreDropped) {
  plat::FormTimer timer;
  int runs = 0, nested = 0;
  // Each run lasts at least 30 ms against an interval of 5 ms, so further ticks fall due while the
  // handler is still waiting. If the direct Tick call were not dropped, the handler would call
  // itself without end.
  timer.SetHandler([&] {
    ++runs;
    timer.Tick();  // as if a tick fell due while the handler waits
    QTest::qWait(30);  // the event loop runs with the timer on
    if (runs > 1) ++nested;
  });
  timer.SetInterval(5);
  timer.SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return runs >= 3; }, 3000));
  timer.SetEnabled(false);
  // Run 1 ends with runs still at 1 and adds nothing; each later run adds one, so three runs in
  // sequence give 2. Had run 2 started inside run 1, both would end with runs at 2 and nested
  // would be 2 instead of 1.
  EXPECT_EQ(nested, runs - 1);  // every run began after the one before it had ended
  EXPECT_FALSE(timer.Running());
}

}  // namespace
