/*
 * Builds four-byte replies and works out the header a request is answered with, for comparison
 * with Header().
 */
#include "protocol/ReplyFrame.h"

#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"

uint8_t ReplyFrame::ExpectedHeader(uint8_t code, uint16_t value) {
  // A read is answered under the write code: word 62 gives 0xC1 + 62 = 0xFF, the highest byte.
  if (code == CMD_EE_READ) return static_cast<uint8_t>(CMD_EE_WRITE + (value & 0x7F));
  return code;
}

ReplyFrame ReplyFrame::Make(uint8_t header, uint16_t value14) {
  ReplyFrame r;
  r.bytes[0] = header;
  r.bytes[1] = static_cast<uint8_t>((value14 >> 7) & 0x7F);
  r.bytes[2] = static_cast<uint8_t>(value14 & 0x7F);
  r.bytes[3] = CommandFrame::Check(r.bytes[0], r.bytes[1], r.bytes[2]);
  return r;
}

ReplyFrame ReplyFrame::FromBytes(const uint8_t* p) {
  ReplyFrame r;
  for (int i = 0; i < 4; ++i) r.bytes[i] = p[i];
  return r;
}
