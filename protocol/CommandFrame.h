#pragma once
// The 4-byte request to a Kelvast(D): code, the two 7-bit groups of the value field, check byte.
//
// The builders are the one way a frame is made for the wire, and they refuse what the frame
// cannot carry: a code byte without bit 7, a value field with bit 7 in either byte (a coded word
// holds 14 bits), a word number that is no memory word, a number that the word cannot hold. A
// refusal is an empty result: nothing is cut, masked or wrapped on the way to the wire.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct CommandFrame {
  std::array<uint8_t, 4> bytes{};

  // Any code byte (bit 7 set) with a value field of two 7-bit groups (a word coded with
  // CValueCodec::Encode16, a coded word number, or 0).
  [[nodiscard]] static std::optional<CommandFrame> Make(unsigned code, unsigned value);
  // CMD_EE_READ of a memory word (even, 0 to 62).
  [[nodiscard]] static std::optional<CommandFrame> Read(unsigned word);
  // CMD_EE_WRITE + word of a coded word (both bytes below 0x80).
  [[nodiscard]] static std::optional<CommandFrame> Write(unsigned word, unsigned coded);
  // CMD_EE_WRITE + word of a signed number, coded here; refused when the word cannot hold it
  // (CValueCodec::Fits16).
  [[nodiscard]] static std::optional<CommandFrame> WriteValue(unsigned word, long long value);
  // The sum of the three bytes, inverted, low 7 bits.
  static uint8_t Check(uint8_t b0, uint8_t b1, uint8_t b2);
  // True when both bytes of a value field are 7-bit groups.
  static constexpr bool IsSevenBitValue(unsigned value) { return value <= 0xFFFF && (value & 0x8080) == 0; }

  uint8_t Code() const { return bytes[0]; }
  uint16_t Value() const { return static_cast<uint16_t>(bytes[1] << 8 | bytes[2]); }
  // Bit 7 only on byte 0, and the check byte matches.
  bool IsValid() const;
  // The bytes as they are, valid or not (a received frame, or a test's malformed one).
  static CommandFrame FromBytes(const uint8_t* p);  // p holds at least 4 bytes
};
