#pragma once
// The 32 words of a Kelvast(D)'s non-volatile memory, addressed by even numbers 0 to 62. A word
// holds a 14-bit value n = 128 x (high 7-bit group) + (low 7-bit group).
#include <array>
#include <cstdint>

constexpr uint8_t EE_THRESHOLD_MIN = 0;
constexpr uint8_t EE_THRESHOLD_MAX = 2;
constexpr uint8_t EE_CAL_04 = 4;
constexpr uint8_t EE_TC_GAIN = 6;
constexpr uint8_t EE_ACTION = 8;
constexpr uint8_t EE_CAL_10 = 10;
constexpr uint8_t EE_CAL_12 = 12;
constexpr uint8_t EE_CAL_14 = 14;
constexpr uint8_t EE_CAL_16 = 16;
constexpr uint8_t EE_CAL_18 = 18;
constexpr uint8_t EE_CAL_20 = 20;
constexpr uint8_t EE_CAL_22 = 22;
constexpr uint8_t EE_CAL_24 = 24;
constexpr uint8_t EE_CAL_26 = 26;
constexpr uint8_t EE_CAL_28 = 28;
constexpr uint8_t EE_CAL_30 = 30;
constexpr uint8_t EE_SENSOR_TYPE_COPY = 32;
constexpr uint8_t EE_CHECKSUM_ALL = 34;
constexpr uint8_t EE_CHECKSUM_CAL = 36;
constexpr uint8_t EE_SPARE_38 = 38;
constexpr uint8_t EE_SPARE_40 = 40;
constexpr uint8_t EE_SPARE_42 = 42;
constexpr uint8_t EE_SPARE_44 = 44;
constexpr uint8_t EE_SPARE_46 = 46;
constexpr uint8_t EE_DISPLAY_OFFSET = 48;
constexpr uint8_t EE_SPARE_50 = 50;
constexpr uint8_t EE_FLAGS = 52;
constexpr uint8_t EE_EMERGENCY_ACTION = 54;
constexpr uint8_t EE_OUTPUT_TYPE = 56;
constexpr uint8_t EE_SENSOR_TYPE = 58;
constexpr uint8_t EE_LOT = 60;
constexpr uint8_t EE_SERIAL = 62;

constexpr int EE_WORD_COUNT = 32;
constexpr uint8_t EE_LAST_WORD = 62;
constexpr uint16_t EE_WORD_MASK = 0x3FFF;
constexpr uint16_t EE_NO_DISPLAY_OFFSET = 0x3FFF;

// Board families, the value of EE_SENSOR_TYPE.
constexpr int FAMILY_RESISTIVE = 0;
constexpr int FAMILY_TC_K = 1;
constexpr int FAMILY_TC_J = 2;

// The memory as 14-bit values, indexed by word number / 2.
using MemoryImage = std::array<uint16_t, EE_WORD_COUNT>;

constexpr bool IsMemoryWord(unsigned word) { return word <= EE_LAST_WORD && word % 2 == 0; }
