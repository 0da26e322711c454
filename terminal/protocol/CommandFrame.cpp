/*
 * Builds requests through Make, which adds the check byte. FromBytes copies without checking, so
 * IsValid has to be asked before a received frame is used.
 */
#include "protocol/CommandFrame.h"

#include "protocol/CommandCodes.h"

// For 0x81, 0x00, 0x05 the sum is 0x86, which gives 0x79; bit 7 stays clear.
uint8_t CommandFrame::Check(uint8_t b0, uint8_t b1, uint8_t b2) {
  unsigned sum = unsigned(b0) + unsigned(b1) + unsigned(b2);
  return static_cast<uint8_t>(~sum & 0x7F);
}

// Nothing is masked: a value with bit 7 set in either byte makes a frame that IsValid refuses.
CommandFrame CommandFrame::Make(uint8_t code, uint16_t value) {
  CommandFrame f;
  f.bytes[0] = code;
  f.bytes[1] = static_cast<uint8_t>(value >> 8);
  f.bytes[2] = static_cast<uint8_t>(value & 0xFF);
  f.bytes[3] = Check(f.bytes[0], f.bytes[1], f.bytes[2]);
  return f;
}

CommandFrame CommandFrame::Read(uint8_t word) {
  // Word numbers below 128 code to themselves.
  return Make(CMD_EE_READ, word);
}

CommandFrame CommandFrame::Write(uint8_t word, uint16_t coded) {
  return Make(static_cast<uint8_t>(CMD_EE_WRITE + word), coded);
}

bool CommandFrame::IsValid() const {
  return (bytes[0] & 0x80) && !(bytes[1] & 0x80) && !(bytes[2] & 0x80) && !(bytes[3] & 0x80) &&
         bytes[3] == Check(bytes[0], bytes[1], bytes[2]);
}

CommandFrame CommandFrame::FromBytes(const uint8_t* p) {
  CommandFrame f;
  for (size_t i = 0; i < 4; ++i) f.bytes[i] = p[i];
  return f;
}
