#pragma once
// The 4-byte request to a Kelvast(D): code, the two 7-bit groups of the value field, check byte.
#include <array>
#include <cstddef>
#include <cstdint>

struct CommandFrame {
  std::array<uint8_t, 4> bytes{};

  // value is a word already coded with CValueCodec::Encode16 (both bytes below 0x80).
  static CommandFrame Make(uint8_t code, uint16_t value);
  static CommandFrame Read(uint8_t word);                    // CMD_EE_READ of a word
  static CommandFrame Write(uint8_t word, uint16_t coded);   // CMD_EE_WRITE + word
  // The sum of the three bytes, inverted, low 7 bits.
  static uint8_t Check(uint8_t b0, uint8_t b1, uint8_t b2);

  uint8_t Code() const { return bytes[0]; }
  uint16_t Value() const { return static_cast<uint16_t>(bytes[1] << 8 | bytes[2]); }
  // Bit 7 only on byte 0, and the check byte matches.
  bool IsValid() const;
  static CommandFrame FromBytes(const uint8_t* p);  // p holds at least 4 bytes
};
