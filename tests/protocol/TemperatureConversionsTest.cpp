// Temperature conversions against the published ITS-90 and IEC 60751 tables, plus the fixed
// results, truncation, rounding and formatting rules of the conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "protocol/TemperatureConversions.h"

namespace {

// NaN compares false with every limit, so it shows whether a range check lets through values that
// are not in range.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a std::string so that the text outlives the local buffer FormatFixed writes into.
std::string Fixed(double v, int n) {
  char buffer[24];
  return FormatFixed(v, n, buffer);
}

// (degC, E in uV from the reference function to 0.01 uV; published tables are these rounded
// to whole uV).
struct TcPoint {
  double t, uv;
};
const TcPoint kTypeK[] = {
    {-260, -6441.09}, {-250, -6403.61}, {-200, -5891.40}, {-150, -4912.71}, {-100, -3553.63},
    {-50, -1889.38},  {-10, -391.85},   {0, 0.0},         {10, 396.86},     {20, 798.12},
    {50, 2023.08},    {100, 4096.23},   {150, 6138.34},   {200, 8138.47},   {250, 10153.37},
    {300, 12208.57},  {350, 14293.15},  {400, 16397.14},  {450, 18515.81},  {500, 20644.29},
    {550, 22776.43},  {600, 24905.47},  {650, 27024.86},  {700, 29128.97},  {750, 31213.45},
    {800, 33275.38},  {850, 35313.11},  {900, 37325.92},  {950, 39313.53},  {1000, 41275.61},
    {1050, 43211.25}, {1100, 45118.74}, {1150, 46995.47}, {1200, 48838.24}, {1250, 50643.88},
    {1300, 52410.27}, {1350, 54137.71}, {1370, 54818.57}, {1372, 54886.36}};
const TcPoint kTypeJ[] = {
    {-200, -7890.48}, {-150, -6499.78}, {-100, -4632.52}, {-50, -2431.28}, {-10, -500.68},
    {0, 0.0},         {10, 506.78},     {20, 1019.15},    {50, 2585.32},   {100, 5268.92},
    {150, 8009.90},   {200, 10778.75},  {250, 13555.19},  {300, 16327.21}, {350, 19090.46},
    {400, 21848.07},  {450, 24610.08},  {500, 27392.63},  {550, 30216.11}, {600, 33102.41},
    {650, 36070.73},  {700, 39131.83},  {750, 42280.52},  {760, 42918.64}, {800, 45494.39},
    {850, 48714.94},  {900, 51877.28},  {950, 54955.78},  {1000, 57953.41}, {1050, 60890.31},
    {1100, 63792.22}, {1150, 66679.02}, {1200, 69553.18}};

// Reference direction: the published whole microvolts, within rounding plus one 0.1 uV
// truncation step.
void CheckReference(double (*f)(double, int), const TcPoint* points, size_t count) {
  // Two bounds per point: the whole-microvolt value allows 0.5 for its rounding, the finer one
  // only 0.005, each plus the 0.1 truncation step. At 500 degC type K gives 20644.2, which is 0.2
  // from 20644 and 0.09 from 20644.29.
  for (size_t i = 0; i < count; ++i) {
    double published = std::round(points[i].uv);
    double uv = f(points[i].t, 1);
    EXPECT_NEAR(uv, published, 0.5 + 0.1 + 1e-6) << "t = " << points[i].t;
    EXPECT_NEAR(uv, points[i].uv, 0.1 + 0.005 + 1e-6) << "t = " << points[i].t;
  }
}

// Inverse direction, where the inverse applies: NIST's inverse error (0.06 degC at most) plus
// one truncation step.
void CheckInverse(double (*f)(double, int), const TcPoint* points, size_t count, double low,
                  double high, int* checked) {
  for (size_t i = 0; i < count; ++i) {
    // Low end exclusive, high end inclusive, as in the conversions themselves; points outside
    // would return the out-of-range marker instead of a temperature.
    if (!(points[i].uv > low && points[i].uv <= high)) continue;
    EXPECT_NEAR(f(points[i].uv, 1), points[i].t, 0.06 + 0.1 + 1e-9) << "E = " << points[i].uv;
    // Only ever incremented, so the caller starts it at zero. The count shows that the filter
    // above did not skip the table away.
    ++*checked;
  }
}

TEST(TemperatureConversions, TypeKAgainstNistTables) {
  CheckReference(TcKCelsiusToMicrovolt, kTypeK, std::size(kTypeK));
  int checked = 0;
  // Of the 39 points, -260, -250 and -200 degC fall below the low limit and 1372 degC (54886.36)
  // just above the high one, which leaves 35.
  CheckInverse(TcKMicrovoltToCelsius, kTypeK, std::size(kTypeK), -5891, 54886, &checked);
  EXPECT_GE(checked, 30);
}

TEST(TemperatureConversions, TypeJAgainstNistTables) {
  CheckReference(TcJCelsiusToMicrovolt, kTypeJ, std::size(kTypeJ));
  int checked = 0;
  // Only the 1200 degC point (69553.18) lies outside, which leaves 32 of 33.
  CheckInverse(TcJMicrovoltToCelsius, kTypeJ, std::size(kTypeJ), -8095, 69553, &checked);
  EXPECT_GE(checked, 30);
}

TEST(TemperatureConversions, Pt100AgainstIecTable) {
  // (degC, exact IEC 60751 resistance)
  const struct {
    double t, ohm;
  } table[] = {{-190, 22.825480287}, {-180, 27.096432832}, {-170, 31.335045867},
               {-160, 35.543327232}, {-150, 39.723184375}, {-100, 60.25584},
               {-50, 80.306281875},  {-10, 96.085878987},  {0, 100.0},
               {10, 103.902525},     {20, 107.7935},       {25, 109.73465625},
               {30, 111.672925},     {40, 115.5408},       {50, 119.397125},
               {100, 138.5055},      {150, 157.325125},    {200, 175.856},
               {250, 194.098125},    {300, 212.0515},      {350, 229.716125},
               {400, 247.092},       {450, 264.179125},    {500, 280.9775},
               {550, 297.487125},    {600, 313.708},       {650, 329.640125},
               {700, 345.2835},      {750, 360.638125},    {800, 375.704},
               {850, 390.481125}};
  int inverse = 0;
  for (const auto& p : table) {
    double r = Pt100CelsiusToOhm(p.t, 2);
    // At -100 degC the exact 60.25584 is cut to 60.25 while the printed table says 60.26, hence
    // the full 0.01 tolerance in the third check.
    EXPECT_LE(r, p.ohm + 1e-9) << p.t;  // truncated, never rounded up
    EXPECT_GT(r, p.ohm - 0.01) << p.t;
    EXPECT_NEAR(r, std::round(p.ohm * 100) / 100, 0.01 + 1e-9) << p.t;  // the printed table
    // The inverse is compared only from 0 degC up, since below that it departs from the table, as
    // the checks after the loop pin down.
    if (p.t >= 0) {
      EXPECT_NEAR(Pt100OhmToCelsius(p.ohm, 2), p.t, 0.01 + 1e-9) << p.t;
      ++inverse;
    }
  }
  EXPECT_GE(inverse, 20);
  // Below 0 degC the resistance-to-temperature rule is the plain quadratic, without the C term.
  EXPECT_DOUBLE_EQ(Pt100OhmToCelsius(18.52008, 2), -202.42);
  EXPECT_DOUBLE_EQ(Pt100OhmToCelsius(60.25584, 1), -100.2);
  EXPECT_DOUBLE_EQ(Pt100OhmToCelsius(96.085878987, 3), -10.0);
}

// Out-of-range input returns a marker that no valid input produces: -400 for K and -300 for J
// temperatures, -9000 for microvolts, -1 for ohms. The cases sit on both sides of the limits:
// -5891 uV is refused and -5890.9 accepted, 54886 accepted and 54887 refused. The type K forward
// direction reaches further than its inverse and still converts 1500 degC.
TEST(TemperatureConversions, FixedResultsAndRangeLimits) {
  const struct {
    const char* name;
    double (*f)(double, int);
    double argument;
    int decimals;
    double expected;
  } cases[] = {
      {"K uV->C", TcKMicrovoltToCelsius, 0, 1, 0.0},
      {"K uV->C", TcKMicrovoltToCelsius, -5891, 1, -400},
      {"K uV->C", TcKMicrovoltToCelsius, -5890.9, 1, -199.9},
      {"K uV->C", TcKMicrovoltToCelsius, 54887, 1, -400},
      {"K uV->C", TcKMicrovoltToCelsius, 20644, 1, 499.9},
      {"K uV->C", TcKMicrovoltToCelsius, 54886, 1, 1372.0},
      {"K uV->C", TcKMicrovoltToCelsius, kNaN, 1, -400},
      {"K C->uV", TcKCelsiusToMicrovolt, 500, 1, 20644.2},
      {"K C->uV", TcKCelsiusToMicrovolt, 1500, 1, 59159.2},
      {"K C->uV", TcKCelsiusToMicrovolt, -270, 1, -9000},
      {"K C->uV", TcKCelsiusToMicrovolt, kNaN, 1, -9000},
      {"J uV->C", TcJMicrovoltToCelsius, 69554, 1, -300},
      {"J uV->C", TcJMicrovoltToCelsius, -8095, 1, -300},
      {"J uV->C", TcJMicrovoltToCelsius, kNaN, 1, -300},
      {"J C->uV", TcJCelsiusToMicrovolt, 1200, 1, 69553.1},
      {"J C->uV", TcJCelsiusToMicrovolt, 1200.1, 1, -9000},
      {"J C->uV", TcJCelsiusToMicrovolt, -210, 1, -9000},
      {"J C->uV", TcJCelsiusToMicrovolt, kNaN, 1, -9000},
      {"Pt C->ohm", Pt100CelsiusToOhm, 0, 1, 100.0},
      {"Pt C->ohm", Pt100CelsiusToOhm, 212, 1, 180.2},
      {"Pt C->ohm", Pt100CelsiusToOhm, -200, 1, -1},
      {"Pt C->ohm", Pt100CelsiusToOhm, 850.1, 1, -1},
      {"Pt C->ohm", Pt100CelsiusToOhm, kNaN, 1, -1},
      {"Pt ohm->C", Pt100OhmToCelsius, 100, 2, 0.0},
      {"Pt ohm->C", Pt100OhmToCelsius, 138.51, 0, 100},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(c.f(c.argument, c.decimals), c.expected) << c.name << " " << c.argument;
}

TEST(TemperatureConversions, TruncatesTowardZero) {
  // 499.98 degC and -199.9x degC lose their last digits toward zero, at any decimals.
  EXPECT_DOUBLE_EQ(TcKMicrovoltToCelsius(20644, 0), 499.0);
  EXPECT_DOUBLE_EQ(TcKMicrovoltToCelsius(20644, 2), 499.98);
  // For a negative result, cutting more digits gives the larger value. Rounding down would give
  // the smaller one and fail here.
  EXPECT_GT(TcKMicrovoltToCelsius(-5890, 1), TcKMicrovoltToCelsius(-5890, 3) - 1e-12);
  EXPECT_DOUBLE_EQ(Pt100CelsiusToOhm(-100, 1), 60.2);  // 60.25584
  // The untruncated result is about -100.2, so rounding down would give -101.
  EXPECT_DOUBLE_EQ(Pt100OhmToCelsius(60.25584, 0), -100.0);
}

TEST(TemperatureConversions, ResistanceBeyondTheCurveGivesAFiniteOutOfRangeValue) {
  // The Pt100 quadratic peaks near 761 ohm, so at 1000 ohm it has no real root and a bare square
  // root would give NaN. The result must still be a number above 850 so that callers can compare
  // and print it.
  double t = Pt100OhmToCelsius(1000.0, 1);
  EXPECT_TRUE(std::isfinite(t));
  EXPECT_GT(t, 850.0);
  EXPECT_EQ(Fixed(t, 1).empty(), false);
}

TEST(TwoPointGain, Cases) {
  // The expected gains below are worked out for a multiplier of 27: (2000 - 1000) x 27 / (1100 -
  // 1000) = 270.
  ASSERT_EQ(g_gainMultiplier, 27);
  EXPECT_EQ(TwoPointGain(2000, 1000, 1100, 1000), 270);
  // Equal values in the divisor give 0 instead of a division by zero.
  EXPECT_EQ(TwoPointGain(2000, 1000, 1000, 1000), 0);
  // The first difference wraps to unsigned 16 bits, the second stays signed: 64536 x 27 / -100 =
  // -17424, returned as 48112. With both signed it would be 270.
  EXPECT_EQ(TwoPointGain(1000, 2000, 1000, 1100), 0xFFFFu & (65536 - 1000) * 27 / -100);
  EXPECT_EQ(TwoPointGain(2000, 1000, 1000, 1100), static_cast<uint16_t>(-270));
  // The multiplier is a global shared with other code, so it is put back afterwards. EXPECT rather
  // than ASSERT in between lets the restore run even if the check fails.
  int32_t saved = g_gainMultiplier;
  g_gainMultiplier = 0x10000 + 30;  // only the low 16 bits count
  EXPECT_EQ(TwoPointGain(2000, 1000, 1100, 1000), 300);
  g_gainMultiplier = saved;
}

TEST(RoundHalfAway, Cases) {
  EXPECT_EQ(RoundHalfAway(2.5), 3.0);
  EXPECT_EQ(RoundHalfAway(-2.5), -3.0);
  EXPECT_EQ(RoundHalfAway(2.49), 2.0);
  EXPECT_EQ(RoundHalfAway(-2.49), -2.0);
  // Inputs at or below zero that round to zero come back as -0.0, as ceil(value - 0.5) would give.
  // EXPECT_EQ treats both zeros as equal, so the sign bit is checked separately.
  for (double zero : {0.0, -0.0, -0.3}) {
    double r = RoundHalfAway(zero);
    EXPECT_EQ(r, 0.0);
    EXPECT_TRUE(std::signbit(r)) << zero;
  }
  EXPECT_FALSE(std::signbit(RoundHalfAway(0.3)));
}

// Digits are cut, not rounded, and negative decimals count as 0. The sign survives when a nonzero
// value is cut to zero (-0.04 prints "-0.0"), but a true -0.0 prints "0.0". 21.7 and 0.3 are
// stored slightly below their decimal values, yet must not print as "21.6" and "0.2".
TEST(FormatFixed, Cases) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {{3.96, 1, "3.9"},   {-3.96, 1, "-3.9"}, {-0.5, 1, "-0.5"},  {7.0, 1, "7.0"},
               {-3.96, 0, "-3"},   {12.39, 1, "12.3"}, {-12.39, 1, "-12.3"}, {0.0, 1, "0.0"},
               {-0.04, 1, "-0.0"}, {-0.0, 1, "0.0"},   {3.96, -1, "3"},    {21.7, 1, "21.7"},
               {0.3, 1, "0.3"},    {1.25, 3, "1.250"}, {-1372.0, 1, "-1372.0"},
               {123456.789, 2, "123456.78"}};
  for (const auto& c : cases) EXPECT_EQ(Fixed(c.value, c.decimals), c.text) << c.value;
  // A truncated conversion result prints as the digits it was cut to.
  EXPECT_EQ(Fixed(Pt100CelsiusToOhm(212, 1), 1), "180.2");
  // trunc(217.9) / 10 is 21.7 again; cutting it a second time must not lose another tenth.
  EXPECT_EQ(Fixed(std::trunc(21.79 * 10) / 10, 1), "21.7");
}

}  // namespace
