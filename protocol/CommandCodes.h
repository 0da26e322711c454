#pragma once
// Command codes of the Kelvast(D) 4-byte command frame (byte 0).
#include <cstdint>

constexpr uint8_t CMD_READ_ANY = 0x80;     // answered like CMD_READ_CH1; no program sends it
constexpr uint8_t CMD_READ_CH1 = 0x81;     // raw count of measuring channel 1
constexpr uint8_t CMD_READ_CH2 = 0x82;     // raw count of measuring channel 2
constexpr uint8_t CMD_READ_STATUS = 0x83;  // alarm status, zero or nonzero
constexpr uint8_t CMD_IDENTIFY = 0x84;     // firmware release x 10, board kind
constexpr uint8_t CMD_READ_ZERO = 0x85;    // zero reading of the thermocouple input
constexpr uint8_t CMD_EE_READ = 0xC0;      // value field: the word number
constexpr uint8_t CMD_EE_WRITE = 0xC1;     // plus the word number; value field: the coded value

// Board kinds in the identify reply.
constexpr uint8_t BOARD_KIND_RESISTIVE = 1;
constexpr uint8_t BOARD_KIND_THERMOCOUPLE = 2;
