/*
 * Holds the preset words and their values as two parallel arrays in write order. Set fills them
 * and must come first; FirstOutOfRange then judges the values before any are coded. A caller can
 * step through the chain with FirstWord, CodedOf and Next, or take it whole from Writes.
 */
#include "CPresetChain.h"

#include "ProductionSupport.h"
#include "protocol/CValueCodec.h"
#include "protocol/MemoryMap.h"

void CPresetChain::Set(const PresetValues& v) {
  // The order here is the write order that Next follows. FirstWord and the key table in Describe
  // repeat it, so a change of order must be made in all three.
  m_words = {EE_THRESHOLD_MIN, EE_THRESHOLD_MAX, EE_ACTION, EE_SENSOR_TYPE, EE_OUTPUT_TYPE, EE_LOT, EE_EMERGENCY_ACTION};
  m_values = {v.lowerThreshold, v.upperThreshold, v.action, v.sensorType, v.outputType, v.lot, v.emergencyAction};
}

uint8_t CPresetChain::FirstWord() const { return EE_THRESHOLD_MIN; }

// A word outside the chain gives 0, which can't be told from a stored value of 0.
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

CWriteBatch CPresetChain::Writes() const {
  CWriteBatch batch;
  for (const uint8_t word : m_words) batch.AddCoded(word, CodedOf(word));
  return batch;
}

// A value that can't be coded becomes 0 here without any sign of it, hence the range check
// beforehand.
uint16_t CPresetChain::CodedOf(uint8_t word) const { return g_valueCodec.TryEncode16(ValueOf(word)).value_or(0); }

// A preset left at its initial -1 is refused for the lot and the two-entry lists; for a threshold,
// Fits16 alone decides.
int CPresetChain::FirstOutOfRange() const {
  for (int i = 0; i < kLength; ++i) {
    const int v = m_values[i];
    bool ok = false;
    switch (m_words[i]) {
      case EE_THRESHOLD_MIN:
      case EE_THRESHOLD_MAX: ok = CValueCodec::Fits16(v); break;
      case EE_LOT: ok = v >= 1 && v <= production::kMaxWordNumber; break;
      default: ok = v == 0 || v == 1; break;  // action, sensor type, output type, emergency action
    }
    if (!ok) return i;
  }
  return -1;
}

QString CPresetChain::Describe(int index, bool thermocouple) const {
  if (index < 0 || index >= kLength) return QString();
  // Lower threshold, upper threshold, action, sensor type, output type, lot, emergency action.
  static const char* const kKeys[kLength] = {"01", "02", "00", "", "03", "", "04"};
  QString key;
  if (m_words[index] == EE_SENSOR_TYPE) {
    key = QStringLiteral("s302");
  } else if (m_words[index] == EE_LOT) {
    key = QStringLiteral("s300");
  } else {
    // Index 0 gives "s201" for a thermocouple board and "s101" for a resistive one.
    key = QStringLiteral("s%1%2").arg(thermocouple ? 2 : 1).arg(QLatin1String(kKeys[index]));
  }
  return QStringLiteral("%1 %2 = %3").arg(QLatin1String(production::kCycleSection), key).arg(m_values[index]);
}
