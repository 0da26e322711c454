#pragma once
// The 4-byte answer of a Kelvast(D) after its echo: header, two 7-bit groups, check byte.
#include <array>
#include <cstdint>

struct ReplyFrame {
  std::array<uint8_t, 4> bytes{};

  // The header a request expects: the command byte for 0x80 to 0x85 and for writes, 0xC1 + word
  // for a read (the request's value field holds the word number).
  static uint8_t ExpectedHeader(uint8_t code, uint16_t value);
  // A reply carrying a 14-bit value (0 to 16383) as two 7-bit groups; the check byte follows the
  // command frame's rule.
  static ReplyFrame Make(uint8_t header, uint16_t value14);
  static ReplyFrame FromBytes(const uint8_t* p);  // p holds at least 4 bytes

  uint8_t Header() const { return bytes[0]; }
  // byte 1 x 128 + byte 2: the raw count of the channel replies, the 14-bit value of a word.
  uint16_t Raw() const { return static_cast<uint16_t>(bytes[1] * 128 + bytes[2]); }
  // byte 1 x 256 + byte 2: the coded word, as CValueCodec::Decode16 takes it.
  uint16_t Coded() const { return static_cast<uint16_t>(bytes[1] << 8 | bytes[2]); }
};
