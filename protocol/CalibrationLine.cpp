/*
 * Converts between counts and quantities along a line held as two points, with slope and offset
 * worked out anew on each call. Count gives a 16-bit number whatever it is asked, while
 * CheckedCount returns nothing when there is no count a word can hold. The four lettered lines
 * come from BoardCalibration, fed with an image whose family word is set to suit.
 */
#include "protocol/CalibrationLine.h"

#include <cmath>
#include <limits>

#include "protocol/BoardCalibration.h"
#include "protocol/CValueCodec.h"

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
  // Converting a double outside the int32_t range is undefined, so the clamp comes before the
  // casts. The cast to 16 bits then keeps the low bits: 70000 comes out as 4464.
  if (c > std::numeric_limits<int32_t>::max()) c = std::numeric_limits<int32_t>::max();
  if (c < std::numeric_limits<int32_t>::min()) c = std::numeric_limits<int32_t>::min();
  return static_cast<int16_t>(static_cast<int32_t>(c));
}

std::optional<int16_t> CalibrationLine::CheckedCount(double quantity, bool nearest) const {
  if (!HasSpan() || !std::isfinite(quantity)) return std::nullopt;
  const double slope = Slope();
  // A flat line gives every count the same value, so no single count can be picked.
  if (!std::isfinite(slope) || slope == 0) return std::nullopt;
  // Value(0) is the line's value at count 0: the same offset Count uses.
  const double exact = (quantity - Value(0)) / slope;
  // Rounding comes before the range check, so with nearest 14000.4 still passes as 14000.
  const double count = nearest ? std::round(exact) : std::trunc(exact);
  if (!std::isfinite(count) || count < double(CValueCodec::kMin16) || count > double(CValueCodec::kMax16))
    return std::nullopt;
  return static_cast<int16_t>(count);
}

// The lines of a whole memory image, read as a board of the family that has them.
namespace {

// The family is set in a copy, so the caller's image keeps its own.
BoardCalibration AsFamily(const MemoryImage& m, int family) {
  MemoryImage image = m;
  image[EE_SENSOR_TYPE / 2] = static_cast<uint16_t>(family);
  return BoardCalibration::FromMemory(image);
}

}  // namespace

CalibrationLine CalibrationLine::LineA(const MemoryImage& m) { return AsFamily(m, FAMILY_RESISTIVE).MainLine(); }
CalibrationLine CalibrationLine::LineB(const MemoryImage& m) { return AsFamily(m, FAMILY_RESISTIVE).AuxLine(); }
CalibrationLine CalibrationLine::LineC(const MemoryImage& m) { return AsFamily(m, FAMILY_TC_K).MainLine(); }
CalibrationLine CalibrationLine::LineD(const MemoryImage& m) { return AsFamily(m, FAMILY_TC_K).AuxLine(); }
