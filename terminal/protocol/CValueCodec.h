#pragma once
// Signed numbers <-> the 7-bit groups a Kelvast(D) stores and sends.
//  16 bit: a negative v is stored as |v| + 14000; the coded word has bits 7-14 in its high byte
//          and bits 0-6 in its low byte. Values above 14000 read back as negative.
//  32 bit: four 7-bit groups of the magnitude, the sign in bit 6 of the top group; the upper
//          half goes to the lower-numbered word of a pair.
#include <cstdint>

class CValueCodec {
 public:
  virtual ~CValueCodec() = default;
  uint16_t Encode16(int16_t v) const;
  int16_t Decode16(uint16_t w) const;
  uint32_t Encode32(int32_t v) const;
  int32_t Decode32(uint32_t w) const;
};

extern CValueCodec g_valueCodec;
