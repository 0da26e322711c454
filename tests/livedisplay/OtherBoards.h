#pragma once
// Two boards of one family for the tests of a board changed on the port: board A, which a dialog
// reads first, and board B, the simulator's default board, which takes its place (silently, or
// while a Retry box is up). Everything a write carries over or converts with differs between
// them: lot and serial number, the action, word 52, the calibration line and the display offset.
#include <cstdint>

#include "protocol/CalibrationLine.h"
#include "protocol/MemoryMap.h"
#include "protocol/TemperatureConversions.h"
#include "simulator/SimKelvastD.h"

namespace other_boards {

// A word-48 value that reads back as `degrees` on the board's offset line (line A's counts and
// resistances; on a thermocouple board words 20 and 22 with 0 and 212 ohm), both 7-bit groups
// non-zero.
inline uint16_t OffsetWord(const MemoryImage& m, int family, double degrees) {
  const CalibrationLine line = family == FAMILY_RESISTIVE
                                   ? CalibrationLine::LineA(m)
                                   : CalibrationLine(m[EE_CAL_20 / 2], 0.0, m[EE_CAL_22 / 2], 212.0);
  for (uint16_t n = 129; n < EE_NO_DISPLAY_OFFSET; ++n)
    if (n % 128 != 0 && Pt100OhmToCelsius(line.Value(n), 1) == degrees) return n;
  return EE_NO_DISPLAY_OFFSET;
}

inline MemoryImage BoardB(int family) { return sim::SimKelvastD::DefaultMemory(family); }

inline MemoryImage BoardA(int family) {
  MemoryImage m = BoardB(family);
  m[EE_LOT / 2] = 7;
  m[EE_SERIAL / 2] = 9;
  m[EE_ACTION / 2] = 1;  // the second entry of the action list
  m[EE_FLAGS / 2] = 257;  // emergency action and hold status at their second entries
  if (family == FAMILY_RESISTIVE) {
    m[EE_CAL_12 / 2] = 10400;  // line A steeper: one count is more than 0.01 ohm
  } else {
    m[EE_CAL_22 / 2] = 13000;  // line C steeper
    m[EE_CAL_14 / 2] = 3400;   // another gain point
  }
  m[EE_DISPLAY_OFFSET / 2] = OffsetWord(m, family, 1.0);
  return m;
}

// `b` with the identity of `a` (sensor type, output type, lot, serial number): two boards that no
// poll tells apart, only the words a write carries over or converts with.
inline MemoryImage WithIdentityOf(MemoryImage b, const MemoryImage& a) {
  for (const uint8_t w : {EE_OUTPUT_TYPE, EE_SENSOR_TYPE, EE_LOT, EE_SERIAL}) b[w / 2] = a[w / 2];
  return b;
}

}  // namespace other_boards
