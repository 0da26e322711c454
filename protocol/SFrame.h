#pragma once
// The 7-byte request to a Kelvast(T): 'S', command, four parameters, and a checksum that makes
// all seven bytes add up to 0 modulo 256.
//
// The builders refuse what a frame cannot carry, as an empty result: a parameter outside 0 to 255,
// an address outside 16 bits, a negative number, a command the device does not know. Nothing is
// cut or wrapped on the way to the wire.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct SFrame {
  std::array<uint8_t, 7> bytes{};

  [[nodiscard]] static std::optional<SFrame> Make(long command, long p1, long p2, long p3, long p4);
  // A read of 1 to 255 bytes from an address of 16 bits.
  [[nodiscard]] static std::optional<SFrame> Read(long address, long count);
  // A write of one byte (0 to 255) to an address of 16 bits.
  [[nodiscard]] static std::optional<SFrame> Write(long address, long value);
  static SFrame Status();
  // The two's complement of the 8-bit sum of the first six bytes.
  static uint8_t Checksum(const uint8_t* six);
  // The bytes as they are, valid or not (a received frame, or a test's malformed one).
  static SFrame FromBytes(const uint8_t* p);  // p holds at least 7 bytes

  uint8_t Command() const { return bytes[1]; }
  uint16_t Address() const { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }
  bool IsValid() const;  // starts with 'S' and sums to 0

  // Bytes a device sends for this request, echo included: read 7 + 3 + count, status and the
  // calibration points 13, write 14, write-two and boot mode 10; 0 for an unknown command.
  size_t ReplyLength() const;
};
