#include "protocol/CalibrationLine.h"

#include <cmath>
#include <limits>

#include "protocol/CValueCodec.h"

namespace {

uint16_t Raw(const MemoryImage& m, uint8_t word) { return m[word / 2] & EE_WORD_MASK; }

// The 14-bit value read as a signed word (values above 14000 are negative).
int16_t Signed(const MemoryImage& m, uint8_t word) {
  uint16_t n = Raw(m, word);
  return g_valueCodec.Decode16(static_cast<uint16_t>((n >> 7) << 8 | (n & 0x7F)));
}

int32_t Pair32(const MemoryImage& m, uint8_t highWord) {
  uint16_t hi = Raw(m, highWord), lo = Raw(m, static_cast<uint8_t>(highWord + 2));
  uint32_t w = uint32_t((hi >> 7) << 8 | (hi & 0x7F)) << 16 | ((lo >> 7) << 8 | (lo & 0x7F));
  return g_valueCodec.Decode32(w);
}

}  // namespace

CalibrationLine::CalibrationLine(double count1, double value1, double count2, double value2)
    : count1_(count1), value1_(value1), count2_(count2), value2_(value2) {}

double CalibrationLine::Slope() const { return (value2_ - value1_) / (count2_ - count1_); }

double CalibrationLine::Value(double count) const {
  double slope = Slope();
  return value2_ - count2_ * slope + count * slope;
}

int16_t CalibrationLine::Count(double quantity) const {
  if (!HasSpan()) return -1;
  double slope = Slope();
  double c = std::trunc((quantity - (value2_ - count2_ * slope)) / slope);
  // Out-of-range or undefined quantities keep to the 16-bit field instead of overflowing.
  if (!(c == c)) return -1;
  if (c > std::numeric_limits<int32_t>::max()) c = std::numeric_limits<int32_t>::max();
  if (c < std::numeric_limits<int32_t>::min()) c = std::numeric_limits<int32_t>::min();
  return static_cast<int16_t>(static_cast<int32_t>(c));
}

CalibrationLine CalibrationLine::LineA(const MemoryImage& m) {
  return {double(Signed(m, EE_CAL_10)), Signed(m, EE_CAL_18) / 100.0 + 80.0,
          double(Signed(m, EE_CAL_12)), Signed(m, EE_CAL_20) / 100.0 + 80.0};
}

CalibrationLine CalibrationLine::LineB(const MemoryImage& m) {
  return {double(Signed(m, EE_CAL_14)), Signed(m, EE_CAL_22) / 10.0,
          double(Signed(m, EE_CAL_16)), Signed(m, EE_CAL_24) / 10.0};
}

CalibrationLine CalibrationLine::LineC(const MemoryImage& m) {
  return {double(Raw(m, EE_CAL_20)), double(Pair32(m, EE_CAL_24)), double(Raw(m, EE_CAL_22)),
          double(Pair32(m, EE_CAL_28))};
}

CalibrationLine CalibrationLine::LineD(const MemoryImage& m) {
  return {double(Raw(m, EE_CAL_04)), 100.0, double(Raw(m, EE_CAL_10)), Signed(m, EE_CAL_18) / 100.0};
}
