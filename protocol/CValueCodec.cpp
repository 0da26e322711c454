/*
 * Folds signed numbers into 7-bit groups and back, in 16-bit and 32-bit forms. The TryEncode
 * methods test the range first and then call the plain encoders, which do no checking of their
 * own.
 */
#include "protocol/CValueCodec.h"

CValueCodec g_valueCodec;

uint16_t CValueCodec::Encode16(int16_t v) const {
  uint16_t u = static_cast<uint16_t>(v);
  // -5 becomes 14005, whose groups 109 and 53 give the coded word 0x6D35.
  if (v < 0) u = static_cast<uint16_t>(-int32_t(v) + 14000);
  return static_cast<uint16_t>(((u >> 7) & 0xFF) << 8 | (u & 0x7F));
}

int16_t CValueCodec::Decode16(uint16_t w) const {
  int32_t value = (w >> 8) * 128 + (w & 0xFF);
  // 0x6D30 is 14000 in coded form, so the test looks at w and not at value.
  if (w > 0x6D30) return static_cast<int16_t>(-(value - 14000));
  return static_cast<int16_t>(value);
}

uint32_t CValueCodec::Encode32(int32_t v) const {
  bool negative = v < 0;
  uint32_t m = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  uint32_t g0 = m & 0x7F, g1 = (m >> 7) & 0x7F, g2 = (m >> 14) & 0x7F, g3 = (m >> 21) & 0x7F;
  // Bit 6 of g3 would also be magnitude bit 27, hence the 27-bit limit in Fits32.
  if (negative) g3 |= 0x40;
  return g3 << 24 | g2 << 16 | g1 << 8 | g0;
}

int32_t CValueCodec::Decode32(uint32_t w) const {
  uint32_t g3 = (w >> 24) & 0xFF, g2 = (w >> 16) & 0xFF, g1 = (w >> 8) & 0xFF, g0 = w & 0xFF;
  bool negative = (g3 & 0x40) != 0;
  g3 &= ~0x40u;
  uint32_t m = g0 + (g1 << 7) + (g2 << 14) + ((g3 & 0x3F) << 21);
  return negative ? -static_cast<int32_t>(m) : static_cast<int32_t>(m);
}

std::optional<uint16_t> CValueCodec::TryEncode16(long long v) const {
  if (!Fits16(v)) return std::nullopt;
  return Encode16(static_cast<int16_t>(v));
}

std::optional<uint32_t> CValueCodec::TryEncode32(long long v) const {
  if (!Fits32(v)) return std::nullopt;
  return Encode32(static_cast<int32_t>(v));
}
