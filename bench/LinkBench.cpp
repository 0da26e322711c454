// Measures the serial link with the device link on it against a simulated Kelvast(D) on a
// pseudo-terminal:
//  (a) the time from SendCommand to the reply reaching the window, less the 16 ms pause the link
//      makes after every send: median and 99th percentile over single commands;
//  (b) the CPU time of the link's threads while the port is open and idle for 5 s, and while 50
//      batches of 12 commands run.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CDeviceLink.h"
#include "CSerial.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimedTarget : public plat::MessageTarget {
 public:
  bool Post(uint32_t, uintptr_t wParam, intptr_t lParam, Dropper) override {
    std::free(reinterpret_cast<void*>(lParam));
    std::lock_guard lk(m_mutex);
    m_arrivals.push_back({wParam, Clock::now()});
    m_changed.notify_all();
    return true;
  }
  bool WaitFor(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_mutex);
    return m_changed.wait_for(lk, timeout, [&] { return m_arrivals.size() >= n; });
  }
  std::pair<uintptr_t, Clock::time_point> At(size_t i) {
    std::lock_guard lk(m_mutex);
    return m_arrivals.at(i);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<uintptr_t, Clock::time_point>> m_arrivals;
};

// CPU seconds used so far by the threads named lintrax-* (the link's threads and the port helpers
// they start).
double LinkThreadsCpu() {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("lintrax-", 0) != 0) continue;
    std::ifstream statFile(task.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoull(field);
      if (i == 15) stime = std::stoull(field);
    }
    total += static_cast<double>(utime + stime) / tick;
  }
  return total;
}

double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[i];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 300;
  char folder[] = "/tmp/kelvast-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("KELVAST_PORTS", folder, 1);

  auto device = std::make_shared<sim::SimKelvastD>();
  device->SetWord(58, 2);
  sim::SimPort port(device);
  if (!port.Start() || !port.LinkAt(std::string(folder) + "/COM1")) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  CSerial serial;
  CDeviceLink link(serial);
  auto target = std::make_shared<TimedTarget>();
  if (serial.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI,
                                 nullptr) != SER_OK) {
    std::fprintf(stderr, "COM1 did not open\n");
    return 1;
  }

  size_t posted = 0;
  auto exchange = [&](int commands) {
    const Clock::time_point start = Clock::now();
    serial.InsON();
    for (int i = 0; i < commands; ++i) link.SendCommand(0xC0, target, 58, 0);
    serial.InsOFF();
    posted += static_cast<size_t>(commands);
    if (!target->WaitFor(posted, std::chrono::seconds(20))) {
      std::fprintf(stderr, "no reply\n");
      std::exit(1);
    }
    return start;
  };

  for (int i = 0; i < 5; ++i) exchange(1);  // warm-up

  // (a) latency
  std::vector<double> overhead;
  for (int i = 0; i < samples; ++i) {
    const Clock::time_point start = exchange(1);
    const auto [code, arrival] = target->At(posted - 1);
    if (code != 0xC0) std::fprintf(stderr, "unexpected reply %#lx\n", static_cast<unsigned long>(code));
    const double ms = std::chrono::duration<double, std::milli>(arrival - start).count() - 16.0;
    overhead.push_back(ms);
  }
  std::printf("reply overhead beyond the 16 ms pause, %d commands: median %.3f ms, p99 %.3f ms\n",
              samples, Percentile(overhead, 0.5), Percentile(overhead, 0.99));

  // (b) CPU while idle
  double link0 = LinkThreadsCpu(), proc0 = ProcessCpu();
  Clock::time_point t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("idle %.1f s with the port open: link threads %.3f %% of one core (process %.3f %%)\n",
              wall, 100 * (LinkThreadsCpu() - link0) / wall, 100 * (ProcessCpu() - proc0) / wall);

  // (b) CPU during 50 batches of 12
  link0 = LinkThreadsCpu();
  proc0 = ProcessCpu();
  t0 = Clock::now();
  for (int b = 0; b < 50; ++b) exchange(12);
  wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("50 batches of 12 in %.2f s: link threads %.3f s CPU = %.2f %% of one core "
              "(process %.2f %%)\n",
              wall, LinkThreadsCpu() - link0, 100 * (LinkThreadsCpu() - link0) / wall,
              100 * (ProcessCpu() - proc0) / wall);

  serial.DisattivaComunicazione();
  std::filesystem::remove_all(folder);
  return 0;
}
