#pragma once
// What the device dialogs say when they refuse a write to a Kelvast(D) word. The checks themselves
// are BoardCalibration's (a count, gain or offset that its word cannot hold gives nothing to send).

// Keys of section ERRORI for the refusals and failures of device writes.
constexpr const char* kTooLargeKey = "s221";       // a value the word cannot hold
constexpr const char* kNoCalibrationKey = "s222";  // a calibration that gives no value
constexpr const char* kNoReadingKey = "s223";      // no reading to take an offset from
constexpr const char* kDirectRangeKey = "s224";    // a Kelvast(T) threshold outside 0..65535
constexpr const char* kWriteIncompleteKey = "s225";  // a write that did not reach the device whole
constexpr const char* kNotReadKey = "s226";          // a write before the device's values were read
