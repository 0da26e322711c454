#pragma once
// The two checksums of a Kelvast(D)'s memory, over 14-bit word values, masked to 14 bits.
#include <cstdint>

#include "protocol/MemoryMap.h"

// Sum of every word except EE_CHECKSUM_ALL itself (EE_CHECKSUM_CAL included).
uint16_t ChecksumAll(const MemoryImage& memory);
// Sum of the calibration words of the family with lot and serial; 0 for an unknown family.
uint16_t ChecksumCal(const MemoryImage& memory, int family);
// Stores both checksums into the image (word 36 first, since word 34 covers it).
void UpdateChecksums(MemoryImage& memory, int family);
