/*
 * Checks a received buffer against its request and picks values out of it; the accessors test
 * length only, so IsCompleteFor has to confirm the echo first.
 */
#include "protocol/SReply.h"

bool SReply::EchoMatches(const SFrame& request) const {
  if (bytes.size() < kEchoLength) return false;
  for (size_t i = 0; i < kEchoLength; ++i)
    if (bytes[i] != request.bytes[i]) return false;
  return true;
}

bool SReply::IsCompleteFor(const SFrame& request) const {
  size_t need = request.ReplyLength();
  // Without the zero test, an unknown command would count as complete after its echo. Surplus
  // bytes are accepted.
  return need != 0 && EchoMatches(request) && bytes.size() >= need;
}

std::optional<uint16_t> SReply::StatusValue() const {
  if (bytes.size() < kDataOffset + 2) return std::nullopt;
  return static_cast<uint16_t>(bytes[kDataOffset] << 8 | bytes[kDataOffset + 1]);
}

std::optional<uint8_t> SReply::StatusFlags() const {
  if (bytes.size() < kDataOffset + 3) return std::nullopt;
  return bytes[kDataOffset + 2];
}

std::optional<uint8_t> SReply::DataByte(size_t i) const {
  // The first test keeps a huge i from wrapping the sum in the second.
  if (i >= bytes.size() || kDataOffset + i >= bytes.size()) return std::nullopt;
  return bytes[kDataOffset + i];
}

std::optional<uint16_t> SReply::DataWord(size_t i) const {
  auto hi = DataByte(i), lo = DataByte(i + 1);
  if (!hi || !lo) return std::nullopt;
  return static_cast<uint16_t>(*hi << 8 | *lo);
}
