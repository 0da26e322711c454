#pragma once
// Degrees Celsius <-> thermocouple microvolts (types K and J, ITS-90) and Pt100 ohms (IEC 60751),
// a two-point gain, a rounding rule and a fixed-decimals formatter. The six conversions truncate
// their result toward zero to `decimals` decimals (0 to 9) and never fail: outside its range a
// conversion gives a fixed out-of-range result.
#include <cstdint>

// Gain factor of TwoPointGain (ZYL.INI URCA/MUL_PRECIS); only its low 16 bits count, signed.
extern int32_t g_gainMultiplier;

constexpr double TC_K_OUT_OF_RANGE = -400.0;
constexpr double TC_J_OUT_OF_RANGE = -300.0;
constexpr double TC_UV_OUT_OF_RANGE = -9000.0;
constexpr double PT100_OUT_OF_RANGE = -1.0;

// Writes the text into buffer (at least 24 characters) and returns buffer.
char* FormatFixed(double value, int decimals, char* buffer);

double TcKMicrovoltToCelsius(double microvolts, int decimals);
double TcKCelsiusToMicrovolt(double degrees, int decimals);
double TcJMicrovoltToCelsius(double microvolts, int decimals);
double TcJCelsiusToMicrovolt(double degrees, int decimals);
double Pt100OhmToCelsius(double ohms, int decimals);
double Pt100CelsiusToOhm(double degrees, int decimals);

uint16_t TwoPointGain(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
double RoundHalfAway(double value);
