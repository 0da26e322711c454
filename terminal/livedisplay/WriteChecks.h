#pragma once
// What the device dialogs say when they refuse a write to a Kelvast(D) word, or when the device
// did not keep what was written. The checks themselves are BoardCalibration's (a count, gain or
// offset that its word cannot hold gives nothing to send).
#include <QString>
#include <QStringList>

// Keys of section ERRORI for the refusals and failures of device writes.
constexpr const char* kTooLargeKey = "s221";       // a value the word cannot hold
constexpr const char* kNoCalibrationKey = "s222";  // a calibration that gives no value
constexpr const char* kNoReadingKey = "s223";      // no reading to take an offset from
constexpr const char* kDirectRangeKey = "s224";    // a Kelvast(T) threshold outside 0..65535
constexpr const char* kWriteIncompleteKey = "s225";  // a write that did not reach the device whole
constexpr const char* kNotReadKey = "s226";          // a write before the device's values were read
constexpr const char* kNotKeptKey = "s260";          // values the read-back shows the device did not keep
constexpr const char* kGainFactorKey = "s261";       // a gain factor (URCA/MUL_PRECIS) no gain can be worked with
// Keys of section CONTROLLO_SCRITTURA.
constexpr const char* kOffsetNearestKey = "s40";  // an offset word 48 cannot hold as asked: the nearest it can
constexpr const char* kGainNameKey = "s41";       // the name of the thermocouple gain in a list of values
constexpr const char* kOffsetNameKey = "s42";     // the name of the display offset in a list of values

// A setting's name as its caption in the language file shows it, without the colon (and the
// spaces around it) that ends a caption.
QString SettingName(const char* section, const char* key);
// The text that tells the user which values the device did not keep: ERRORI s260 with the names,
// separated by commas.
QString NotKeptText(const QStringList& names);
