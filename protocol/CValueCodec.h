#pragma once
// Signed numbers <-> the 7-bit groups a Kelvast(D) stores and sends.
//  16 bit: a negative v is stored as |v| + 14000; the coded word has bits 7-14 in its high byte
//          and bits 0-6 in its low byte. Values above 14000 read back as negative.
//  32 bit: four 7-bit groups of the magnitude, the sign in bit 6 of the top group; the upper
//          half goes to the lower-numbered word of a pair.
#include <cstdint>
#include <optional>

class CValueCodec {
 public:
  // What a 16-bit word can hold: 0..14000, and -1..-2383 (stored as 14001..16383).
  static constexpr long long kMin16 = -2383;
  static constexpr long long kMax16 = 14000;
  // What a 32-bit pair can hold: a magnitude of 27 bits.
  static constexpr long long kMax32 = (1LL << 27) - 1;

  static bool Fits16(long long v) { return v >= kMin16 && v <= kMax16; }
  static bool Fits32(long long v) { return v >= -kMax32 && v <= kMax32; }

  virtual ~CValueCodec() = default;
  // The coded word, or nothing when v does not fit: nothing is ever cut or wrapped here.
  std::optional<uint16_t> TryEncode16(long long v) const;
  std::optional<uint32_t> TryEncode32(long long v) const;
  uint16_t Encode16(int16_t v) const;
  int16_t Decode16(uint16_t w) const;
  uint32_t Encode32(int32_t v) const;
  int32_t Decode32(uint32_t w) const;
};

extern CValueCodec g_valueCodec;
