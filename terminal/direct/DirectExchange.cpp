/*
 * Runs each request to the device as a send, an optional pause and a bounded receive, repeated
 * until a reply is complete or the tries are spent. The public functions differ in command,
 * operands and pause, and share one helper for the exchange itself. They keep no state here.
 */
#include "DirectExchange.h"

#include "CDirectLink.h"
#include "protocol/SCommands.h"
#include "sync/TimeScale.h"

namespace {
bool SendAndReceive(CDirectLink& link, uint8_t command, uint16_t address, uint8_t value,
                    uint32_t pauseMs) {
  link.Send(command, address, value);
  if (pauseMs != 0) plat::SleepMs(pauseMs);
  return link.Receive(kDirectReceiveMs, kDirectReceiveBudget) == CDirectLink::kReceiveComplete;
}
}  // namespace

bool DirectStatusExchange(CDirectLink& link) {
  for (int i = 0; i < kDirectTries; ++i)
    if (SendAndReceive(link, SCMD_STATUS, 0, 0, 0)) return true;
  return false;
}

bool DirectReadExchange(CDirectLink& link, uint16_t address) {
  for (int i = 0; i < kDirectTries; ++i)
    if (SendAndReceive(link, SCMD_READ, address, 0, 0)) return true;
  return false;
}

bool DirectWriteByte(CDirectLink& link, uint16_t address, uint8_t value) {
  for (int i = 0; i < kDirectTries; ++i)
    if (SendAndReceive(link, SCMD_WRITE, address, value, kDirectWritePauseMs)) return true;
  return false;
}

bool DirectWriteWord(CDirectLink& link, uint16_t address, uint16_t value) {
  const uint8_t high = static_cast<uint8_t>(value >> 8);
  const uint8_t low = static_cast<uint8_t>(value & 0xFF);
  // A try counts only when both bytes were answered: a word with a new low byte and an old high
  // byte is no success.
  for (int i = 0; i < kDirectTries; ++i) {
    // For 0x1234 at address 10, 0x12 goes to 10 and 0x34 to 11. A missing answer to either byte
    // uses up the try, and the next one begins with 0x12 again.
    if (!SendAndReceive(link, SCMD_WRITE, address, high, kDirectWritePauseMs)) continue;
    if (SendAndReceive(link, SCMD_WRITE, static_cast<uint16_t>(address + 1), low,
                       kDirectWritePauseMs))
      return true;
  }
  // After false the device may still hold one or both new bytes, since only complete replies are
  // missing.
  return false;
}
