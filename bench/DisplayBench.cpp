// The terminal's CPU cost, in this process: the main frame idle, and the live display polling a
// simulated Kelvast(D) whose line takes its real time per byte. Prints figures; asserts nothing
// about them. Run build/bin/kelvast-display-bench (offscreen unless a display is set).
// KELVAST_BENCH_SECONDS sets each measured stretch (default 10 s).
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "CMainFrame.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "ResourceIds.h"
#include "TerminalResources.h"
#include "sync/TimeScale.h"

namespace {

double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of the link's threads (named lintrax-*), from schedstat's nanoseconds on a CPU.
double LinkThreadsCpu() {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("lintrax-", 0) != 0) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) total += static_cast<double>(ns) / 1e9;
  }
  return total;
}

int Seconds() {
  const char* text = std::getenv("KELVAST_BENCH_SECONDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 10;
}

// Runs the event loop for `seconds` and returns the share of one core the process used.
double CoreShareWhileRunning(int seconds) {
  const double cpu0 = ProcessCpu();
  const auto t0 = std::chrono::steady_clock::now();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return 100.0 * (ProcessCpu() - cpu0) / wall;
}

}  // namespace

TEST_F(LiveDisplayTest, Figures) {
  const int seconds = Seconds();
  RegisterTerminalResources();
  plat::TimeScale::Set(1.0);
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);

  {
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_MENU_ORDINARY));
    frame.show();
    CoreShareWhileRunning(1);  // settle
    std::printf("main frame idle:        %6.3f %% of one core over %d s\n",
                CoreShareWhileRunning(seconds), seconds);
  }

  StartKelvastD();
  sim::SimFaults line;
  line.lineTime = true;
  Port().SetFaults(line);
  OpenLinkAsAtStartUp();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    // Polling has begun once the device is asked for its channels over and over.
    ASSERT_TRUE(WaitFor([&] { return Port().Requests() > 60; }, 60000));
    const int before = Port().Requests();
    const double link0 = LinkThreadsCpu();
    const double share = CoreShareWhileRunning(seconds);
    std::printf("live display polling:   %6.3f %% of one core over %d s (%d requests answered;"
                " the link's threads %.3f %%)\n",
                share, seconds, Port().Requests() - before, 100 * (LinkThreadsCpu() - link0) / seconds);
    Click(dlg, 1013);
  });
}
