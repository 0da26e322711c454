/*
 * Sums masked memory words into two checksums, one over the whole image and one over a family's
 * calibration words. UpdateChecksums stores both in the image, so it has to run after the last
 * change to a covered word.
 */
#include "protocol/MemoryChecksums.h"

#include <initializer_list>

uint16_t ChecksumAll(const MemoryImage& memory) {
  uint16_t sum = 0;
  for (unsigned word = 0; word <= EE_LAST_WORD; word += 2) {
    // The sum's own word is left out, so a stored checksum does not alter the next result.
    if (word == EE_CHECKSUM_ALL) continue;
    sum = static_cast<uint16_t>(sum + (memory[word / 2] & EE_WORD_MASK));
  }
  return sum & EE_WORD_MASK;
}

uint16_t ChecksumCal(const MemoryImage& memory, int family) {
  static const std::initializer_list<uint8_t> resistive = {10, 12, 14, 16, 18, 20, 22, 24, 60, 62};
  static const std::initializer_list<uint8_t> thermocouple = {4,  6,  10, 12, 14, 16, 18, 20,
                                                              22, 24, 26, 28, 30, 60, 62};
  // Stays empty for any other family, which makes the sum 0.
  std::initializer_list<uint8_t> words;
  if (family == FAMILY_RESISTIVE)
    words = resistive;
  else if (family == FAMILY_TC_K || family == FAMILY_TC_J)
    words = thermocouple;
  uint16_t sum = 0;
  for (uint8_t word : words) sum = static_cast<uint16_t>(sum + (memory[word / 2] & EE_WORD_MASK));
  return sum & EE_WORD_MASK;
}

void UpdateChecksums(MemoryImage& memory, int family) {
  // This must be stored first, because ChecksumAll adds this word too.
  memory[EE_CHECKSUM_CAL / 2] = ChecksumCal(memory, family);
  memory[EE_CHECKSUM_ALL / 2] = ChecksumAll(memory);
}
