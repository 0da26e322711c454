/*
 * Builds and checks request frames; Read, Write and Status all go through Make, which does the
 * byte range check, the command check and the checksum in one place.
 */
#include "protocol/SFrame.h"

#include "protocol/SCommands.h"

uint8_t SFrame::Checksum(const uint8_t* six) {
  unsigned sum = 0;
  for (int i = 0; i < 6; ++i) sum += six[i];
  // The outer modulo turns 256 into 0 when the sum is a multiple of 256. A status frame sums to 83
  // + 6 = 89, so its checksum is 167.
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}

namespace {
bool IsByte(long v) { return v >= 0 && v <= 0xFF; }
bool IsAddress(long v) { return v >= 0 && v <= 0xFFFF; }
}  // namespace

std::optional<SFrame> SFrame::Make(long command, long p1, long p2, long p3, long p4) {
  for (long v : {command, p1, p2, p3, p4})
    if (!IsByte(v)) return std::nullopt;
  SFrame f;
  f.bytes = {SFRAME_START, static_cast<uint8_t>(command), static_cast<uint8_t>(p1),
             static_cast<uint8_t>(p2), static_cast<uint8_t>(p3), static_cast<uint8_t>(p4), 0};
  if (f.ReplyLength() == 0) return std::nullopt;  // a command the device does not know
  f.bytes[6] = Checksum(f.bytes.data());
  return f;
}

std::optional<SFrame> SFrame::Read(long address, long count) {
  // Only the lower limit of count is tested here; a count of 256 is refused by the byte check in
  // Make.
  if (!IsAddress(address) || count < 1) return std::nullopt;
  return Make(SCMD_READ, address >> 8, address & 0xFF, count, 0);
}

std::optional<SFrame> SFrame::Write(long address, long value) {
  if (!IsAddress(address)) return std::nullopt;
  return Make(SCMD_WRITE, address >> 8, address & 0xFF, value, 0);
}

// Dereferenced without a test because these constants pass every check in Make.
SFrame SFrame::Status() { return *Make(SCMD_STATUS, 0, 0, 0, 0); }

SFrame SFrame::FromBytes(const uint8_t* p) {
  SFrame f;
  for (size_t i = 0; i < 7; ++i) f.bytes[i] = p[i];
  return f;
}

bool SFrame::IsValid() const {
  return bytes[0] == SFRAME_START && Checksum(bytes.data()) == bytes[6];
}

size_t SFrame::ReplyLength() const {
  switch (Command()) {
    case SCMD_READ: return 7 + 3 + size_t(bytes[4]);
    case SCMD_WRITE: return 14;
    case SCMD_STATUS:
    case SCMD_CAL_POINT_0:
    case SCMD_CAL_POINT_1:
    case SCMD_CAL_POINT_2: return 13;
    case SCMD_WRITE_TWO:
    case SCMD_BOOT_MODE: return 10;
    default: return 0;
  }
}
