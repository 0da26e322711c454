#pragma once
// Kelvast(T) command codes (byte 1 of an 'S' frame) and the device byte addresses. 16-bit values
// are stored high byte first at the lower address.
#include <cstdint>

constexpr uint8_t SFRAME_START = 0x53;  // the letter 'S'

constexpr uint8_t SCMD_READ = 1;         // address high, address low, byte count, 0
constexpr uint8_t SCMD_WRITE = 2;        // address high, address low, value, 0
constexpr uint8_t SCMD_CAL_POINT_0 = 4;  // calibration point commands: answered like a status
constexpr uint8_t SCMD_CAL_POINT_2 = 5;
constexpr uint8_t SCMD_STATUS = 6;       // 0, 0, 0, 0
constexpr uint8_t SCMD_CAL_POINT_1 = 9;
constexpr uint8_t SCMD_WRITE_TWO = 10;   // two data bytes
constexpr uint8_t SCMD_BOOT_MODE = 11;

constexpr uint16_t SADDR_RESTORE = 0;          // writing 187 restores the default parameters
constexpr uint16_t SADDR_SENSOR_TYPE = 1;      // 0 thermocouple type K, 1 Pt100
constexpr uint16_t SADDR_OUTPUT_TYPE = 2;      // 0 PNP, other NPN
constexpr uint16_t SADDR_ACTION = 3;           // status flag 0x01
constexpr uint16_t SADDR_EMERGENCY = 4;        // emergency action / start check, flag 0x02
constexpr uint16_t SADDR_HOLD = 5;             // hold status, flag 0x04
constexpr uint16_t SADDR_THRESHOLD_MAX = 6;    // 6-7
constexpr uint16_t SADDR_THRESHOLD_MIN = 8;    // 8-9
constexpr uint16_t SADDR_FIRMWARE = 13;        // release; 14 is read with it
constexpr uint16_t SADDR_SERIAL = 30;          // 30-31
constexpr uint16_t SADDR_LOT = 32;             // 32-33
constexpr uint16_t SADDR_CALIBRATION = 40;     // 40-45

constexpr uint8_t SRESTORE_DEFAULTS = 187;

// Flag byte of the status reply.
constexpr uint8_t SFLAG_ACTION = 0x01;
constexpr uint8_t SFLAG_EMERGENCY = 0x02;
constexpr uint8_t SFLAG_HOLD = 0x04;
constexpr uint8_t SFLAG_RESISTIVE = 0x08;
constexpr uint8_t SFLAG_OUTPUT = 0x10;
constexpr uint8_t SFLAG_ALARM = 0x40;
