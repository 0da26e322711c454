#pragma once
// The seven preset words that the cycle-start and preset dialogs write into a board, one write
// after each acknowledgement, in this order: lower threshold (0), upper threshold (2), action (8),
// sensor type (58), output type (56), lot (60), emergency action (54).
#include <array>
#include <cstdint>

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
  // What follows the acknowledgement of `word`: true with the next word, false at the end of the
  // chain (isLast) or when the word is no row of the chain (neither).
  bool Next(int word, uint8_t& next, bool& isLast) const;

 private:
  std::array<uint8_t, kLength> m_words{};
  std::array<int, kLength> m_values{};
};
