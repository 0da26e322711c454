#include "WriteChecks.h"

#include <cmath>

#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"

std::optional<int16_t> CheckedCount(const CalibrationLine& line, double quantity, bool nearest) {
  if (!line.HasSpan() || !std::isfinite(quantity)) return std::nullopt;
  const double slope = line.Slope();
  if (!std::isfinite(slope) || slope == 0) return std::nullopt;
  // Value(0) is the line's value at count 0: the same offset the line's own inverse uses.
  const double exact = (quantity - line.Value(0)) / slope;
  const double count = nearest ? std::round(exact) : std::trunc(exact);
  if (!std::isfinite(count) || count < double(CValueCodec::kMin16) || count > double(CValueCodec::kMax16))
    return std::nullopt;
  return static_cast<int16_t>(count);
}

std::optional<int16_t> CheckedGain(long a, long b, long c, long d, int16_t multiplier) {
  if (a <= b || c <= d || multiplier <= 0) return std::nullopt;
  const double gain = std::trunc(double(a - b) / double(c - d) * multiplier);
  if (!(gain >= 1) || gain > double(CValueCodec::kMax16)) return std::nullopt;
  return static_cast<int16_t>(gain);
}
