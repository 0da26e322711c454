// Ports that misbehave before the device is found: one held by another program, one that spews
// bytes without end, one whose line has hung up. The search passes each of them, in bounded time,
// and finds the device behind them; nothing is written for the ports it passed.
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "LauncherFixture.h"
#include "LauncherResources.h"
#include "serial/PseudoTerminal.h"
#include "serial/SerialPort.h"
#include "ui/UiTypes.h"

namespace {

constexpr char kZyl[] =
    "[GENERALE]\r\nlingua=ITA\r\n[CONFIGURAZIONE]\r\nporta_com=COM1\r\nbaud=9600\r\n";
constexpr char kZylS[] = "[CONFIGURAZIONE]\r\nporta_com=COM2\r\nlingua=0\r\n";

// A pseudo-terminal whose far side writes bytes that look like frames, as fast as the line takes
// them, until it is destroyed.
class SpewingPort {
 public:
  explicit SpewingPort(const std::string& ports, int com) {
    EXPECT_TRUE(m_pty.IsOpen());
    EXPECT_TRUE(m_pty.LinkAsComPort(ports, com));
    ::fcntl(m_pty.MasterFd(), F_SETFL, ::fcntl(m_pty.MasterFd(), F_GETFL) | O_NONBLOCK);
    m_thread = std::thread([this] {
      const uint8_t bytes[] = {0xFB, 0x00, 0x02, 0x7F, 0x53, 0x01, 0x00, 0x55, 0xC0, 0x3A};
      pollfd out{m_pty.MasterFd(), POLLOUT, 0};
      while (!m_stop) {
        if (::poll(&out, 1, 20) > 0) (void)!::write(m_pty.MasterFd(), bytes, sizeof bytes);
      }
    });
  }
  ~SpewingPort() {
    m_stop = true;
    m_thread.join();
  }

 private:
  plat::PseudoTerminal m_pty;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class LauncherPortFaultsTest : public LauncherFixture {
 protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    Write("ZYL.INI", kZyl);
    Write("ZylS.ini", kZylS);
  }
};

TEST_F(LauncherPortFaultsTest, BusyGarbageAndHungUpPortsArePassedAndTheDeviceBehindThemFound) {
  // COM2: held open by another program.
  plat::PseudoTerminal busyLine;
  ASSERT_TRUE(busyLine.IsOpen());
  ASSERT_TRUE(busyLine.LinkAsComPort(m_ports, 2));
  std::unique_ptr<plat::SerialPort> holder;
  ASSERT_EQ(plat::SerialPort::Open("COM2", false, holder), 0u);
  // COM3: bytes without end.
  SpewingPort spewing(m_ports, 3);
  // COM4: the far side has gone.
  plat::PseudoTerminal hungUp;
  ASSERT_TRUE(hungUp.IsOpen());
  ASSERT_TRUE(hungUp.LinkAsComPort(m_ports, 4));
  hungUp.CloseMaster();
  // COM6: the device.
  sim::SimPort& device = AttachKelvastD(6);

  CKelvastDlg dialog;
  QElapsedTimer clock;
  clock.start();
  const int code = RunDialog(dialog, [](CKelvastDlg& d) {
    EXPECT_GE(d.Combo(IDC_PORT_LIST).GetCount(), 2);
    Click(d, IDC_AUTO);
  });

  EXPECT_EQ(code, plat::IDOK);
  EXPECT_LT(clock.elapsed(), 30000) << "the search took too long";
  EXPECT_EQ(Status(dialog), "Avvio in corso...");
  EXPECT_GE(device.Requests(), 1);
  EXPECT_EQ(Read("ZYL.INI"),
            "[GENERALE]\r\nlingua=ITA\r\n[CONFIGURAZIONE]\r\nporta_com=COM6:\r\nbaud=9600\r\n");
  EXPECT_EQ(Read("ZylS.ini"), kZylS);
  EXPECT_EQ(Read("Lastcom.ini"), "COM6");
  Run run;
  EXPECT_TRUE(WaitForRun("Tarvion", run));
  EXPECT_EQ(Read("ran-KelvastT.txt"), "<missing>");
}

}  // namespace
