// The hunts of the live display and the offset dialog change the board on the port now and then:
// silently before the write, or while the Retry box of a cut write is up. The board put there is
// another board of the same family: its identity (sensor type, lot, serial number) the same or
// not, and every word a write of those dialogs carries over or converts with other than the first
// board's. Whatever happens after, it must get nothing.
#pragma once

#include <cstdint>
#include <random>

#include "protocol/MemoryMap.h"

namespace hunt {

enum class Swap { None, BeforeTheWrite, WhileRetryIsAsked };

struct BoardSwap {
  Swap when = Swap::None;
  MemoryImage board{};  // the board put on the port
};

// Drawn from a generator of its own, so that the rounds of a hunt that swap nothing stay as they
// were.
inline BoardSwap DrawBoardSwap(unsigned seed, const MemoryImage& first) {
  std::mt19937 rng(seed ^ 0xB0A5u);
  BoardSwap swap;
  const unsigned pick = rng() % 4;
  swap.when = pick == 2 ? Swap::BeforeTheWrite : pick == 3 ? Swap::WhileRetryIsAsked : Swap::None;
  MemoryImage& m = swap.board;
  m = first;
  if (rng() % 2) {
    m[EE_LOT / 2] = static_cast<uint16_t>((m[EE_LOT / 2] + 1 + rng() % 100) & EE_WORD_MASK);
    m[EE_SERIAL / 2] = static_cast<uint16_t>((m[EE_SERIAL / 2] + 1 + rng() % 100) & EE_WORD_MASK);
  }
  m[EE_ACTION / 2] = m[EE_ACTION / 2] == 0 ? 1 : 0;
  m[EE_FLAGS / 2] = m[EE_FLAGS / 2] == 257 ? 22 : 257;
  // Another calibration line, another display offset, other thresholds.
  for (const uint8_t w : {EE_CAL_12, EE_CAL_22, EE_THRESHOLD_MIN, EE_THRESHOLD_MAX})
    m[w / 2] = static_cast<uint16_t>((m[w / 2] + 40 + rng() % 200) & EE_WORD_MASK);
  m[EE_DISPLAY_OFFSET / 2] = m[EE_DISPLAY_OFFSET / 2] == EE_NO_DISPLAY_OFFSET ? 3210 : EE_NO_DISPLAY_OFFSET;
  return swap;
}

}  // namespace hunt
