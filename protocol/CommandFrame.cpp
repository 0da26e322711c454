/*
 * Builds and checks 4-byte request frames. Read, Write and WriteValue all end in Make, which tests
 * the code and value and adds the check byte; a refusal at any step reaches the caller as an empty
 * result.
 */
#include "protocol/CommandFrame.h"

#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

uint8_t CommandFrame::Check(uint8_t b0, uint8_t b1, uint8_t b2) {
  unsigned sum = unsigned(b0) + unsigned(b1) + unsigned(b2);
  // A read of word 10 sums 0xC0, 0x00 and 0x0A to 0xCA, which inverts to the check byte 0x35.
  return static_cast<uint8_t>(~sum & 0x7F);
}

std::optional<CommandFrame> CommandFrame::Make(unsigned code, unsigned value) {
  if (code > 0xFF || !(code & 0x80) || !IsSevenBitValue(value)) return std::nullopt;
  CommandFrame f;
  f.bytes[0] = static_cast<uint8_t>(code);
  f.bytes[1] = static_cast<uint8_t>(value >> 8);
  f.bytes[2] = static_cast<uint8_t>(value & 0xFF);
  f.bytes[3] = Check(f.bytes[0], f.bytes[1], f.bytes[2]);
  return f;
}

std::optional<CommandFrame> CommandFrame::Read(unsigned word) {
  if (!IsMemoryWord(word)) return std::nullopt;
  // Word numbers below 128 code to themselves.
  return Make(CMD_EE_READ, word);
}

std::optional<CommandFrame> CommandFrame::Write(unsigned word, unsigned coded) {
  if (!IsMemoryWord(word)) return std::nullopt;
  // The highest memory word, 62, gives code 0xFF, so the sum still fits the code byte.
  return Make(CMD_EE_WRITE + word, coded);
}

std::optional<CommandFrame> CommandFrame::WriteValue(unsigned word, long long value) {
  const std::optional<uint16_t> coded = g_valueCodec.TryEncode16(value);
  if (!coded) return std::nullopt;
  return Write(word, *coded);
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
