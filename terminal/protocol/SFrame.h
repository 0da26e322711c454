#pragma once
// The 7-byte request to a Kelvast(T): 'S', command, four parameters, and a checksum that makes
// all seven bytes add up to 0 modulo 256.
#include <array>
#include <cstddef>
#include <cstdint>

struct SFrame {
  std::array<uint8_t, 7> bytes{};

  static SFrame Make(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4);
  static SFrame Read(uint16_t address, uint8_t count);
  static SFrame Write(uint16_t address, uint8_t value);
  static SFrame Status();
  // The two's complement of the 8-bit sum of the first six bytes.
  static uint8_t Checksum(const uint8_t* six);
  static SFrame FromBytes(const uint8_t* p);  // p holds at least 7 bytes

  uint8_t Command() const { return bytes[1]; }
  uint16_t Address() const { return static_cast<uint16_t>(bytes[2] << 8 | bytes[3]); }
  bool IsValid() const;  // starts with 'S' and sums to 0

  // Bytes a device sends for this request, echo included: read 7 + 3 + count, status and the
  // calibration points 13, write 14, write-two and boot mode 10; 0 for an unknown command.
  size_t ReplyLength() const;
};
