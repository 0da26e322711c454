#pragma once
// The terminal's exchanges with a Kelvast(T) over the direct link. Each one sends its frame and
// collects the reply with Receive(250 ms, budget 4), and tries again until a reply is complete, at
// most five times. They block the calling thread for their waits and pauses: a silent device holds
// a status or read exchange for about 1.3 s, a byte write for about 1.8 s, a word write for twice
// that.
//
// After a successful status or read exchange the reply is in the link's receive list, for the
// owner to decode from its fixed offsets.
#include <cstdint>

class CDirectLink;

constexpr int kDirectTries = 5;
constexpr uint32_t kDirectReceiveMs = 250;
constexpr int kDirectReceiveBudget = 4;
// The device's time to store a written byte before its reply is collected.
constexpr uint32_t kDirectWritePauseMs = 100;

// SCMD_STATUS.
bool DirectStatusExchange(CDirectLink& link);
// SCMD_READ of the two bytes at `address`.
bool DirectReadExchange(CDirectLink& link, uint16_t address);
// SCMD_WRITE of `value` at `address`, with the pause between send and receive.
bool DirectWriteByte(CDirectLink& link, uint16_t address, uint8_t value);
// The high byte of `value` at `address`, then the low byte at `address` + 1, each with its pause.
// A try succeeds only when both bytes were answered; a high byte without a reply is sent again
// before its low byte goes out.
bool DirectWriteWord(CDirectLink& link, uint16_t address, uint16_t value);
