/*
 * Builds requests through Make, which closes them with the checksum, and tells from a request how
 * long its answer is. FromBytes only copies; IsValid does the checking.
 */
#include "protocol/SFrame.h"

#include "protocol/SCommands.h"

uint8_t SFrame::Checksum(const uint8_t* six) {
  unsigned sum = 0;
  for (int i = 0; i < 6; ++i) sum += six[i];
  // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. A sum of 300
  // gives 212, and 300 + 212 = 512.
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}

SFrame SFrame::Make(uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4) {
  SFrame f;
  f.bytes = {SFRAME_START, command, p1, p2, p3, p4, 0};
  f.bytes[6] = Checksum(f.bytes.data());
  return f;
}

SFrame SFrame::Read(uint16_t address, uint8_t count) {
  // The address goes high byte first: 0x0123 is sent as 0x01, 0x23.
  return Make(SCMD_READ, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), count, 0);
}

SFrame SFrame::Write(uint16_t address, uint8_t value) {
  return Make(SCMD_WRITE, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), value, 0);
}

SFrame SFrame::Status() { return Make(SCMD_STATUS, 0, 0, 0, 0); }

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
    // Byte 4 is the count that Read put there: 16 bytes asked for give 26.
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
