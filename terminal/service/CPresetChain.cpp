#include "CPresetChain.h"

#include "protocol/MemoryMap.h"

void CPresetChain::Set(const PresetValues& v) {
  m_words = {EE_THRESHOLD_MIN, EE_THRESHOLD_MAX, EE_ACTION, EE_SENSOR_TYPE, EE_OUTPUT_TYPE, EE_LOT, EE_EMERGENCY_ACTION};
  m_values = {v.lowerThreshold, v.upperThreshold, v.action, v.sensorType, v.outputType, v.lot, v.emergencyAction};
}

uint8_t CPresetChain::FirstWord() const { return EE_THRESHOLD_MIN; }

int CPresetChain::ValueOf(uint8_t word) const {
  for (int i = 0; i < kLength; ++i) {
    if (m_words[i] == word) return m_values[i];
  }
  return 0;
}

bool CPresetChain::Next(int word, uint8_t& next, bool& isLast) const {
  isLast = false;
  for (int i = 0; i < kLength; ++i) {
    if (m_words[i] != word) continue;
    if (i == kLength - 1) {
      isLast = true;
      return false;
    }
    next = m_words[i + 1];
    return true;
  }
  return false;
}
