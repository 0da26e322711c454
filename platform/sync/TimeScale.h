#pragma once
// A clock factor tests can use to shorten the programs' own long waits.
//
// Scale(ms) is ms * factor, but never below min(ms, 200) and kInfinite stays kInfinite. The
// factor is 1 unless KELVAST_TIME_SCALE (a decimal number > 0) sets it at start-up, or a test
// calls Set. The layer itself never scales anything: the serial port's read and write time-outs,
// Event::Wait and SleepMs are always taken as given. The programs choose which of their waits
// go through Scale (reply time-outs, polling periods, splash delays) and use SleepScaledMs for
// pauses that may be shortened.
#include <cstdint>

namespace plat {

class TimeScale {
 public:
  static void Set(double factor);  // factor <= 0 restores 1
  static double Factor();
  static uint32_t Scale(uint32_t ms);
};

void SleepMs(uint32_t ms);        // as given
void SleepScaledMs(uint32_t ms);  // SleepMs(TimeScale::Scale(ms))

}  // namespace plat
