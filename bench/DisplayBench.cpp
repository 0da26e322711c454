// The terminal's CPU cost, in this process: the main frame idle, and the live display polling a
// simulated Kelvast(D) whose line takes its real time per byte. Prints figures; asserts nothing
// about them. Run build/bin/kelvast-display-bench (offscreen unless a display is set).
// KELVAST_BENCH_SECONDS sets each measured stretch (default 10 s).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "CMainFrame.h"
#include "CTempViewDlg.h"
#include "CpuClock.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "ResourceIds.h"
#include "TerminalResources.h"
#include "sync/TimeScale.h"

namespace {

// Nanoseconds on a CPU per thread of this process, by thread id.
std::map<int, unsigned long long> ThreadTimes() {
  std::map<int, unsigned long long> times;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long ns = 0;
    if (schedstat >> ns) times[std::stoi(task.path().filename().string())] = ns;
  }
  return times;
}

std::string ThreadName(int tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::set<int> ThreadIds() {
  std::set<int> ids;
  for (const auto& [tid, ns] : ThreadTimes()) ids.insert(tid);
  return ids;
}

// Counts the events the program's objects receive while it is installed, by event type and
// receiver class, to show what the main thread spends its time on.
class EventCounter : public QObject {
 public:
  EventCounter() { qApp->installEventFilter(this); }
  ~EventCounter() override { qApp->removeEventFilter(this); }
  void Print(double seconds) const {
    std::printf("events per second on the main thread (type, receiver):\n");
    for (const auto& [key, n] : m_counts)
      if (n / seconds >= 0.5)
        std::printf("  %6.1f  %4d %s\n", n / seconds, key.first, key.second.c_str());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    ++m_counts[{static_cast<int>(event->type()), watched->metaObject()->className()}];
    return false;
  }

 private:
  std::map<std::pair<int, std::string>, int> m_counts;
};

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

  // The simulated device runs in this process on threads of its own; they are no part of the
  // terminal's cost and are counted apart.
  const std::set<int> beforeDevice = ThreadIds();
  StartKelvastD();
  std::set<int> device;
  for (int tid : ThreadIds())
    if (!beforeDevice.count(tid)) device.insert(tid);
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
    const auto threads0 = ThreadTimes();
    const auto t0 = std::chrono::steady_clock::now();
    auto counter = std::make_unique<EventCounter>();
    const double share = CoreShareWhileRunning(seconds);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto threads1 = ThreadTimes();
    const int answered = Port().Requests() - before;
    double deviceShare = 0;
    counter->Print(wall);
    counter.reset();
    std::printf("live display polling, by thread (share of one core):\n");
    for (const auto& [tid, ns] : threads1) {
      const auto old = threads0.find(tid);
      const double used = static_cast<double>(ns - (old == threads0.end() ? 0 : old->second));
      const double pct = 100.0 * used / 1e9 / wall;
      const bool isDevice = device.count(tid) > 0;
      if (isDevice) deviceShare += pct;
      if (pct >= 0.001)
        std::printf("  %-16s %6.3f %%%s\n", tid == getpid() ? "main (UI)" : ThreadName(tid).c_str(),
                    pct, isDevice ? "  (simulated device)" : "");
    }
    std::printf("live display polling:   %6.3f %% of one core over %d s (%d requests answered;"
                " the link's threads %.3f %%; the simulated device %.3f %%)\n",
                share, seconds, answered, 100 * (LinkThreadsCpu() - link0) / wall, deviceShare);
    std::printf("terminal while polling: %6.3f %% of one core (the process less the simulated"
                " device)\n",
                share - deviceShare);
    Click(dlg, 1013);
  });
}
