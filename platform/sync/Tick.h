#pragma once
// The millisecond tick: a steady clock that wraps at 2^32 ms (about 49.7 days), and the wrap-safe
// difference of two ticks.
#include <cstdint>

namespace plat {

uint32_t GetTickCount();
// Milliseconds from `from` to `to`, correct across one wrap of the counter.
inline uint32_t TickElapsed(uint32_t from, uint32_t to) { return to - from; }

}  // namespace plat
