#pragma once
// What a Kelvast(T) sends back for one 'S' frame: the 7-byte echo, then the reply proper at
// fixed offsets (counted from the start of the echo):
//   status   9-10 measured value (high, low), 11 flag byte, 12 closing byte
//   read n   9 .. 8+n the data bytes from the address upward, then a closing byte
//   write    7 bytes
// Offsets 7 and 8 are not examined. Every accessor checks the length it needs, so a short or
// broken reply never reads past the bytes received.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/SFrame.h"

struct SReply {
  std::vector<uint8_t> bytes;

  static constexpr size_t kEchoLength = 7;
  static constexpr size_t kDataOffset = 9;

  SReply() = default;
  SReply(const uint8_t* data, size_t size) : bytes(data, data + size) {}

  bool EchoMatches(const SFrame& request) const;
  // The echo matches and at least the request's reply length has arrived.
  bool IsCompleteFor(const SFrame& request) const;

  // Status reply: the measured value (unsigned) and the flag byte.
  std::optional<uint16_t> StatusValue() const;
  std::optional<uint8_t> StatusFlags() const;
  // Read reply: data byte i (0 = the byte at the address), a 16-bit value high byte first.
  std::optional<uint8_t> DataByte(size_t i) const;
  std::optional<uint16_t> DataWord(size_t i) const;
};
