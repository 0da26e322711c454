#pragma once
// Checked conversions for the values a device dialog writes to a Kelvast(D) word: each gives
// nothing when the value cannot be stored as it is meant, so that a caller refuses the write
// instead of sending a cut, wrapped or made-up number.
#include <cstdint>
#include <optional>

class CalibrationLine;

// The count of `quantity` on `line` (truncated toward zero, or rounded to the nearest count with
// `nearest`), when the line has a span and the count fits a 16-bit word.
std::optional<int16_t> CheckedCount(const CalibrationLine& line, double quantity, bool nearest = false);

// The thermocouple gain from the points (a, b) and (c, d) with the factor `multiplier`:
// (a - b) / (c - d) x multiplier, truncated; only when both spans run forward and the gain is a
// positive value a word can hold.
std::optional<int16_t> CheckedGain(long a, long b, long c, long d, int16_t multiplier);

// Keys of section ERRORI for the refusals and failures of device writes.
constexpr const char* kTooLargeKey = "s221";       // a value the word cannot hold
constexpr const char* kNoCalibrationKey = "s222";  // a calibration that gives no value
constexpr const char* kNoReadingKey = "s223";      // no reading to take an offset from
constexpr const char* kDirectRangeKey = "s224";    // a Kelvast(T) threshold outside 0..65535
constexpr const char* kWriteIncompleteKey = "s225";  // a write that did not reach the device whole
constexpr const char* kNotReadKey = "s226";          // a write before the device's values were read
