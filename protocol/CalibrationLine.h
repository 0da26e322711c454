#pragma once
// A straight line through two (count, value) points: how a channel's raw count becomes ohms,
// degrees or microvolts, and how a quantity goes back to a count for thresholds and offsets.
//   A  resistive board, channel 1: (word 10, word 18 / 100 + 80 ohm), (word 12, word 20 / 100 + 80)
//   B  resistive board, channel 2: (word 14, word 22 / 10 degC), (word 16, word 24 / 10 degC)
//   C  thermocouple board, channel 2: (word 20, uV of words 24+26), (word 22, uV of words 28+30)
//   D  thermocouple board, channel 1: (word 4, 100 ohm), (word 10, word 18 / 100 ohm)
#include <cstdint>
#include <optional>

#include "protocol/MemoryMap.h"

class CalibrationLine {
 public:
  CalibrationLine() = default;
  CalibrationLine(double count1, double value1, double count2, double value2);

  bool HasSpan() const { return count1_ != count2_; }
  double Slope() const;
  // value2 - count2 x slope + c x slope; only for a line with span.
  double Value(double count) const;
  // (quantity - (value2 - count2 x slope)) / slope, truncated toward zero to 16 bits; -1 with
  // no span.
  int16_t Count(double quantity) const;
  // The count of `quantity` (truncated toward zero, or rounded to the nearest count with
  // `nearest`), only when the line has a span and the count fits a 16-bit word: the count a
  // write may store.
  std::optional<int16_t> CheckedCount(double quantity, bool nearest = false) const;

  // The two points the line was built from.
  double Count1() const { return count1_; }
  double Value1() const { return value1_; }
  double Count2() const { return count2_; }
  double Value2() const { return value2_; }

  // The lines as the live display reads them from a memory image (thermocouple counts raw).
  static CalibrationLine LineA(const MemoryImage& memory);
  static CalibrationLine LineB(const MemoryImage& memory);
  static CalibrationLine LineC(const MemoryImage& memory);
  static CalibrationLine LineD(const MemoryImage& memory);

 private:
  double count1_ = 0, value1_ = 0, count2_ = 0, value2_ = 0;
};
