/*
 * Each thermocouple conversion picks a coefficient table by interval, evaluates it with Polynomial
 * and cuts the result with Truncate. The Pt100 pair works with a quadratic in closed form, plus a
 * further term below zero when going from degrees to ohms. Out-of-range constants are returned
 * without passing through Truncate, so callers can compare with them exactly. Truncate,
 * TwoPointGain, RoundHalfAway and FormatFixed all rely on ToInt32 and share its 32-bit limits. The
 * only mutable state is g_gainMultiplier, which TwoPointGain reads at each call.
 */
#include "protocol/TemperatureConversions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <algorithm>

int32_t g_gainMultiplier = 27;

namespace {

// NIST ITS-90 coefficients, scaled to microvolts: inverse d_i in degC per uV^i, reference
// c_i in uV per degC^i (the published millivolt values x 1000^-i and x 1000).
constexpr double kKInverse1[] = {0.0,           2.5173462e-2,  -1.1662878e-6, -1.0833638e-9,
                                 -8.9773540e-13, -3.7342377e-16, -8.6632643e-20, -1.0450598e-23,
                                 -5.1920577e-28};
constexpr double kKInverse2[] = {0.0,           2.508355e-2,   7.860106e-8,   -2.503131e-10,
                                 8.315270e-14,  -1.228034e-17, 9.804036e-22,  -4.413030e-26,
                                 1.057734e-30,  -1.052755e-35};
constexpr double kKInverse3[] = {-1.318058e2,   4.830222e-2,  -1.646031e-6, 5.464731e-11,
                                 -9.650715e-16, 8.802193e-21, -3.110810e-26};
constexpr double kKReference1[] = {0.0,
                                   0.394501280250e2,
                                   0.236223735980e-1,
                                   -0.328589067840e-3,
                                   -0.499048287770e-5,
                                   -0.675090591730e-7,
                                   -0.574103274280e-9,
                                   -0.310888728940e-11,
                                   -0.104516093650e-13,
                                   -0.198892668780e-16,
                                   -0.163226974860e-19};
constexpr double kKReference2[] = {-0.176004136860e2,  0.389212049750e2,  0.185587700320e-1,
                                   -0.994575928740e-4, 0.318409457190e-6, -0.560728448890e-9,
                                   0.560750590590e-12, -0.320207200030e-15, 0.971511471520e-19,
                                   -0.121047212750e-22};
// Bell-shaped term for type K above 0 degrees, at its full 118.5976 uV at 126.9686 degrees. Near 0
// it is about 17.6 uV and cancels the constant of kKReference2, so the two branches meet.
constexpr double kKExpA0 = 118.5976, kKExpA1 = -1.183432e-4, kKExpA2 = 126.9686;

constexpr double kJInverse1[] = {0.0,           1.9528268e-2,  -1.2286185e-6, -1.0752178e-9,
                                 -5.9086933e-13, -1.7256713e-16, -2.8131513e-20, -2.3963370e-24,
                                 -8.3823321e-29};
constexpr double kJInverse2[] = {0.0,          1.978425e-2,  -2.001204e-7,  1.036969e-11,
                                 -2.549687e-16, 3.585153e-21, -5.344285e-26, 5.099890e-31};
constexpr double kJInverse3[] = {-3.11358187e3,  3.00543684e-1,  -9.94773230e-6,
                                 1.70276630e-10, -1.43033468e-15, 4.73886084e-21};
constexpr double kJReference1[] = {0.0,
                                   0.503811878150e2,
                                   0.304758369300e-1,
                                   -0.856810657200e-4,
                                   0.132281952950e-6,
                                   -0.170529583370e-9,
                                   0.209480906970e-12,
                                   -0.125383953360e-15,
                                   0.156317256970e-19};
constexpr double kJReference2[] = {0.296456256810e6,   -0.149761277860e4, 0.317871039240e1,
                                   -0.318476867010e-2, 0.157208190040e-5, -0.306913690560e-9};

constexpr double kR0 = 100.0, kA = 3.9083e-3, kB = -5.775e-7, kC = -4.183e-12;

// x^i by repeated squaring.
double Power(double x, unsigned i) {
  // For i = 5 (binary 101) the result takes x, skips x^2 and takes x^4, giving x^5. For i = 0 it
  // stays 1, so the constant coefficient counts in full.
  double result = 1.0, base = x;
  while (i) {
    if (i & 1) result *= base;
    base *= base;
    i >>= 1;
  }
  return result;
}

template <size_t N>
double Polynomial(const double (&c)[N], double x) {
  double sum = 0.0;
  for (size_t i = 0; i < N; ++i) sum += c[i] * Power(x, static_cast<unsigned>(i));
  return sum;
}

// To a signed 32-bit integer toward zero; saturates instead of overflowing.
int32_t ToInt32(double v) {
  // Only NaN differs from itself. It has to be caught before the cast, which is undefined for NaN
  // and for values outside the 32-bit range.
  if (v != v) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

double Truncate(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  // 21.789 with two decimals becomes 2178.9, then 2178, then 21.78. The scaled value must fit 32
  // bits: with six decimals, results stop at 2147.483647.
  return ToInt32(value * scale) / scale;
}

}  // namespace

double TcKMicrovoltToCelsius(double uv, int decimals) {
  double t;
  // Each interval excludes its lower end and includes its upper one, so 0 and 20644 belong to
  // exactly one table. NaN fails every comparison and ends as out of range.
  if (uv > -5891.0 && uv <= 0.0)
    t = Polynomial(kKInverse1, uv);
  else if (uv > 0.0 && uv <= 20644.0)
    t = Polynomial(kKInverse2, uv);
  else if (uv > 20644.0 && uv <= 54886.0)
    t = Polynomial(kKInverse3, uv);
  else
    return TC_K_OUT_OF_RANGE;
  return Truncate(t, decimals);
}

double TcKCelsiusToMicrovolt(double t, int decimals) {
  double uv;
  if (t > -270.0 && t <= 0.0)
    uv = Polynomial(kKReference1, t);
  else if (t > 0.0)
    uv = Polynomial(kKReference2, t) + kKExpA0 * std::exp(kKExpA1 * (t - kKExpA2) * (t - kKExpA2));
  else
    return TC_UV_OUT_OF_RANGE;
  return Truncate(uv, decimals);
}

double TcJMicrovoltToCelsius(double uv, int decimals) {
  double t;
  if (uv > -8095.0 && uv <= 0.0)
    t = Polynomial(kJInverse1, uv);
  else if (uv > 0.0 && uv <= 42919.0)
    t = Polynomial(kJInverse2, uv);
  else if (uv > 42919.0 && uv <= 69553.0)
    t = Polynomial(kJInverse3, uv);
  else
    return TC_J_OUT_OF_RANGE;
  return Truncate(t, decimals);
}

double TcJCelsiusToMicrovolt(double t, int decimals) {
  double uv;
  if (t > -210.0 && t <= 760.0)
    uv = Polynomial(kJReference1, t);
  else if (t > 760.0 && t <= 1200.0)
    uv = Polynomial(kJReference2, t);
  else
    return TC_UV_OUT_OF_RANGE;
  return Truncate(uv, decimals);
}

double Pt100OhmToCelsius(double ohms, int decimals) {
  // One quadratic for every resistance. Past its vertex (about 761 ohm) the root has no real
  // value; the vertex temperature stands in, far outside every sensor range.
  double discriminant = kA * kA - 4.0 * kB * (1.0 - ohms / kR0);
  if (discriminant < 0.0) discriminant = 0.0;
  // Since kB is negative, this root is the one that gives 0 at 100 ohm and rises with resistance:
  // 138.5055 ohm comes to about 100 degrees. The clamped vertex lies near 3384 degrees.
  return Truncate((std::sqrt(discriminant) - kA) / (2.0 * kB), decimals);
}

double Pt100CelsiusToOhm(double t, int decimals) {
  double r;
  // The kC term applies only up to 0 degrees; at -100 it takes about 0.084 ohm off, leaving 60.256
  // ohm. It vanishes at 0, so both branches give 100 ohm there.
  if (t > -200.0 && t <= 0.0)
    r = kR0 * (1.0 + kA * t + kB * t * t + kC * (t - 100.0) * t * t * t);
  else if (t > 0.0 && t <= 850.0)
    r = kR0 * (1.0 + kA * t + kB * t * t);
  else
    return PT100_OUT_OF_RANGE;
  return Truncate(r, decimals);
}

uint16_t TwoPointGain(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  // Equal c and d would divide by zero below; the gain is then reported as 0.
  if (c == d) return 0;
  uint16_t numerator = static_cast<uint16_t>(a - b);
  int32_t denominator = int32_t(c) - int32_t(d);
  int16_t multiplier = static_cast<int16_t>(g_gainMultiplier & 0xFFFF);
  // With a = 300, b = 100, c = 50, d = 10 and the multiplier 27 this is 200 / 40 x 27 = 135.
  // Swapping c and d gives -135, which is returned as 65401.
  double gain = double(numerator) / double(denominator) * double(multiplier);
  return static_cast<uint16_t>(static_cast<uint32_t>(ToInt32(gain)) & 0xFFFF);
}

double RoundHalfAway(double value) {
  // Rounding the magnitude treats both signs alike: 2.5 gives 3 and -2.5 gives -3. A zero input
  // comes back as negative zero, which still compares equal to 0.
  double m = std::fabs(value);
  int32_t n = ToInt32(m);
  if (m - n >= 0.5) ++n;
  return value > 0.0 ? double(n) : -double(n);
}

char* FormatFixed(double value, int decimals, char* buffer) {
  int32_t i = ToInt32(value);
  if (decimals <= 0) {
    std::snprintf(buffer, 24, "%d", i);
    return buffer;
  }
  if (decimals > 9) decimals = 9;
  // The fraction's digits are taken from the shortest text that reads back as this value, so a
  // value such as 21.7 (held as 21.6999...) keeps its digit 7.
  std::string digits;
  if (std::isfinite(value)) {
    char text[400];
    auto res = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    std::string_view shortest(text, res.ec == std::errc() ? size_t(res.ptr - text) : 0);
    // The digits are cut, not rounded, in line with Truncate: 21.789 with two decimals keeps 78. A
    // whole number has no point and leaves digits empty.
    if (auto point = shortest.find('.'); point != std::string_view::npos)
      digits = shortest.substr(point + 1, size_t(decimals));
  }
  // Pads on the right, so 21.5 with three decimals ends in 500; NaN and infinities get zeros only.
  digits.resize(size_t(decimals), '0');
  // Negated as unsigned because the lowest 32-bit integer has no positive counterpart. The sign is
  // taken from value instead, so -0.5 keeps its minus although i is 0.
  uint32_t magnitude = i < 0 ? 0u - static_cast<uint32_t>(i) : static_cast<uint32_t>(i);
  // Appended piece by piece: GCC 12 at -O2 and above misreads literal + string as an overlapping copy.
  std::string out = value < 0.0 ? "-" : "";
  out += std::to_string(magnitude);
  out += '.';
  out += digits;
  // The longest text, a sign, ten digits, a point and nine decimals, has 21 characters, so this
  // limit cuts nothing and leaves room for the terminator.
  size_t length = std::min(out.size(), size_t(23));
  std::memcpy(buffer, out.data(), length);
  buffer[length] = '\0';
  return buffer;
}
