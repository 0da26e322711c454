/*
 * Keeps one process-wide atomic factor, read from the environment on first use, and applies it to
 * waits given in milliseconds.
 */
#include "sync/TimeScale.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "sync/Event.h"

namespace plat {
namespace {
double FactorFromEnvironment() {
  const char* v = std::getenv("KELVAST_TIME_SCALE");
  if (!v || !*v) return 1.0;
  char* end = nullptr;
  double f = std::strtod(v, &end);
  // The whole string must parse: "0.5" gives 0.5, while "0.5x" or "-1" gives 1.
  return (end && *end == '\0' && f > 0.0) ? f : 1.0;
}
std::atomic<double>& Current() {
  static std::atomic<double> factor{FactorFromEnvironment()};
  return factor;
}
}  // namespace

void TimeScale::Set(double factor) { Current().store(factor > 0.0 ? factor : 1.0); }

double TimeScale::Factor() { return Current().load(); }

uint32_t TimeScale::Scale(uint32_t ms) {
  if (ms == kInfinite) return ms;
  double scaled = static_cast<double>(ms) * Factor();
  // With factor 0.1, 5000 becomes 500, 1000 is raised from 100 to 200, and 50 stays 50.
  double floor = std::min<double>(ms, 200.0);
  scaled = std::max(scaled, floor);
  // A long finite wait must not turn into kInfinite.
  if (scaled >= static_cast<double>(kInfinite - 1)) return kInfinite - 1;
  return static_cast<uint32_t>(scaled);
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SleepScaledMs(uint32_t ms) { SleepMs(TimeScale::Scale(ms)); }

}  // namespace plat
