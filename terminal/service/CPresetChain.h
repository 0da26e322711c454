#pragma once
// The seven preset words that the cycle-start and preset dialogs write into a board, one write
// after each acknowledgement, in this order: lower threshold (0), upper threshold (2), action (8),
// sensor type (58), output type (56), lot (60), emergency action (54).
#include <array>
#include <cstdint>

#include <QString>

#include "CWriteBatch.h"

struct PresetValues {
  int lowerThreshold = -1;
  int upperThreshold = -1;
  int action = -1;
  int sensorType = -1;
  int outputType = -1;
  int lot = -1;
  int emergencyAction = -1;
};

class CPresetChain {
 public:
  static constexpr int kLength = 7;

  void Set(const PresetValues& values);
  // The first write: its word and value.
  uint8_t FirstWord() const;
  int ValueOf(uint8_t word) const;
  // The coded word of `word`'s value; only meaningful once FirstOutOfRange found nothing.
  uint16_t CodedOf(uint8_t word) const;
  // The first value that its word must not take (thresholds beyond what a word holds, a two-entry
  // list index other than 0 or 1, a lot outside 1..13999), as its index in the chain; -1 when
  // every value may be written.
  int FirstOutOfRange() const;
  // Where the value at `index` comes from, for the refusal: its language-file key and the value.
  QString Describe(int index, bool thermocouple) const;
  // What follows the acknowledgement of `word`: true with the next word, false at the end of the
  // chain (isLast) or when the word is no row of the chain (neither).
  bool Next(int word, uint8_t& next, bool& isLast) const;
  // The seven words as one write (what the board holds once the chain is through); only
  // meaningful once FirstOutOfRange found nothing.
  CWriteBatch Writes() const;

 private:
  std::array<uint8_t, kLength> m_words{};
  std::array<int, kLength> m_values{};
};
