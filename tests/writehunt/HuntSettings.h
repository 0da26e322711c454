// What every write hunt shares: how many rounds it runs and from which seed (fixed in CI; more or
// others on demand through KELVAST_WRITEHUNT_ROUNDS and KELVAST_WRITEHUNT_SEED), and how a word of a
// board's memory image reads as the signed number the board means by it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "protocol/CValueCodec.h"
#include "protocol/MemoryMap.h"

namespace hunt {

inline int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

inline int16_t Value(const MemoryImage& m, uint8_t word) {
  const uint16_t w = m[word / 2];
  return g_valueCodec.Decode16(static_cast<uint16_t>((w / 128) << 8 | (w % 128)));
}

}  // namespace hunt
