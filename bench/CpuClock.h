// CPU time of this process, and of the link's threads alone, for the benchmarks.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// CPU seconds used so far by the whole process, user and system time.
inline double ProcessCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds used so far by the threads named lintrax-* (the link's threads and the port helpers
// they start). schedstat's first field: nanoseconds on a CPU, far finer than the clock ticks of stat.
inline double LinkThreadsCpu();

// Context switches of the link's threads so far: the times they gave up the CPU to wait
// (voluntary: each is one wake-up later) and the times another thread pre-empted them.
struct ThreadSwitches {
  unsigned long long voluntary = 0;
  unsigned long long involuntary = 0;
  ThreadSwitches operator-(const ThreadSwitches& o) const {
    return {voluntary - o.voluntary, involuntary - o.involuntary};
  }
};

inline ThreadSwitches LinkThreadsSwitches() {
  ThreadSwitches total;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind("lintrax-", 0) != 0) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      unsigned long long n = 0;
      if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %llu", &n) == 1) total.voluntary += n;
      if (std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %llu", &n) == 1)
        total.involuntary += n;
    }
  }
  return total;
}

inline double LinkThreadsCpu() {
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
