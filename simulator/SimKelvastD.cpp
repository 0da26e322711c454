/*
 * Plays the board's side of the serial line. Feed gathers bytes into 4-byte frames, logs the rules
 * they break and hands the well-formed ones to Answer, which reads or changes the memory words and
 * builds the reply. Temperatures are held in degrees; the channel counts are worked out backwards
 * from them through the calibration lines in memory at each request, so a changed calibration word
 * shows in the next count. One mutex guards this state: the public methods take it, while Answer
 * and the methods ending in Locked expect it to be held already and must not take it again.
 */
#include "simulator/SimKelvastD.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"

namespace sim {
namespace {

// Packs the two encoded bytes into one 14-bit word, the high byte times 128 plus the low 7 bits:
// an encoded 0x0548 becomes 5 * 128 + 72 = 712.
uint16_t Stored16(int16_t v) {
  uint16_t c = g_valueCodec.Encode16(v);
  return static_cast<uint16_t>((c >> 8) * 128 + (c & 0x7F));
}

// Spreads the four encoded bytes, 7 bits from each, over two neighbouring words with the high half
// first. Word numbers are even, so the array index is half the number.
void Store32(MemoryImage& m, uint8_t highWord, int32_t v) {
  uint32_t c = g_valueCodec.Encode32(v);
  m[highWord / 2] = static_cast<uint16_t>(((c >> 24) & 0x7F) * 128 + ((c >> 16) & 0x7F));
  m[highWord / 2 + 1] = static_cast<uint16_t>(((c >> 8) & 0x7F) * 128 + (c & 0x7F));
}

// Undoes Stored16: 712 splits into 5 and 72, which gives 0x0548 back to the decoder.
int16_t SignedWord(const MemoryImage& m, uint8_t word) {
  uint16_t n = m[word / 2] & EE_WORD_MASK;
  return g_valueCodec.Decode16(static_cast<uint16_t>((n >> 7) << 8 | (n & 0x7F)));
}

std::string Text1(double v) {
  char buffer[24];
  return FormatFixed(v, 1, buffer);
}

// The wire rules of a command frame, checked with arithmetic of the board's own rather than the
// protocol library's: the library builds the frames under test, so a fault there must not hide in
// the check.
bool IsFramed(const uint8_t* f) {
  // The check byte is the inverted sum cut to 7 bits: C0 00 0A adds up to CA, so the fourth byte
  // must be 35.
  const unsigned sum = 0u + f[0] + f[1] + f[2];
  return !((f[1] | f[2] | f[3]) & 0x80) && f[3] == ((~sum) & 0x7Fu);
}

// The rule a frame breaks, as a line for the wire log; empty when it keeps them all.
std::string BrokenRule(const uint8_t* f) {
  char text[96];
  auto hex = [&](const char* why) {
    std::snprintf(text, sizeof text, "%s in frame %02X %02X %02X %02X", why, f[0], f[1], f[2], f[3]);
    return std::string(text);
  };
  for (int i = 1; i < 4; ++i)
    if (f[i] & 0x80) return hex("bit 7 in a data byte");
  const unsigned sum = 0u + f[0] + f[1] + f[2];
  if (f[3] != ((~sum) & 0x7Fu)) return hex("wrong check byte");
  // From here on the frame is well formed and only its meaning is judged. Such a frame passes
  // IsFramed even when a line is logged for it, so Feed still echoes it.
  const unsigned code = f[0];
  const unsigned field = f[1] * 128u + f[2];
  const auto isWord = [](unsigned w) { return w <= 62 && w % 2 == 0; };
  if (code >= 0x80 && code <= 0x85) return {};
  if (code == 0xC0) return isWord(field) ? std::string() : hex("read of an unknown word");
  // A write code carries the word number in itself: CB is C1 + 10 and writes word 10, and FF
  // reaches the last word, 62.
  if (code > 0xC0) return isWord(code - 0xC1) ? std::string() : hex("write to an unknown word");
  return hex("unknown command");
}

uint16_t Clamp14(long c) { return static_cast<uint16_t>(c < 0 ? 0 : c > 16383 ? 16383 : c); }

// The count whose reading through `line` and `toDegrees` shows `degrees` to one decimal as the
// terminal shows it; near the middle of the 0.1 degC step so small drifts do not change it.
uint16_t CountShowing(const CalibrationLine& line, double (*toQuantity)(double, int),
                      double (*toDegrees)(double, int), double degrees) {
  // A line without a span cannot be turned from a value back into a count.
  if (!line.HasSpan()) return 0;
  double quantity = toQuantity(degrees + 0.05, 4);
  double c0 = std::round((quantity - line.Value(0)) / line.Slope());
  // A result that is not finite must be caught before the cast to long below, which would be
  // undefined for it.
  if (!std::isfinite(c0)) return 0;
  c0 = std::clamp(c0, -1e6, 1e6);  // far outside the 14-bit counts; keeps the arithmetic defined
  // The tiny nudge away from zero keeps a value such as 21.499999999999996, meant as 21.5, from
  // being cut to 21.4.
  std::string wanted = Text1(std::trunc(degrees * 10.0 + (degrees < 0 ? -1e-9 : 1e-9)) / 10.0);
  for (int step = 0; step <= 8; ++step) {
    // Tries the estimate first, then one count up, one down, two up and so on to eight, so the
    // nearest count that shows the wanted text wins.
    for (int sign : {1, -1}) {
      long c = static_cast<long>(c0) + sign * step;
      if (c != Clamp14(c)) continue;
      if (Text1(toDegrees(line.Value(double(c)), 1)) == wanted) return Clamp14(c);
    }
  }
  // No count near the estimate shows the text, for example when the temperature lies outside the
  // calibrated range; the board then reports the estimate, held to 0 or 16383 at the ends.
  return Clamp14(static_cast<long>(c0));
}

}  // namespace

// The family is kept only in the memory word EE_SENSOR_TYPE, so a write to that word changes how
// both channels, the status and the identify reply behave.
SimKelvastD::SimKelvastD(int family) : m_memory(DefaultMemory(family)) {}

MemoryImage SimKelvastD::DefaultMemory(int family) {
  MemoryImage m{};
  if (family == FAMILY_RESISTIVE) {
    // Channel 1: 0.01 ohm per count; 100 ohm at count 3000, 175.86 ohm (200 degC) at 10586.
    m[EE_CAL_10 / 2] = 3000, m[EE_CAL_18 / 2] = Stored16(2000);
    // These resistances are stored as hundredths of an ohm above 80: 2000 stands for 100 ohm and
    // 9586 for 175.86 ohm.
    m[EE_CAL_12 / 2] = 10586, m[EE_CAL_20 / 2] = Stored16(9586);
    // Channel 2 (KTY): -10.0 degC at count 3000, 40.0 degC at 8000.
    m[EE_CAL_14 / 2] = 3000, m[EE_CAL_22 / 2] = Stored16(-100);
    m[EE_CAL_16 / 2] = 8000, m[EE_CAL_24 / 2] = Stored16(400);
    CalibrationLine a = CalibrationLine::LineA(m);
    // Thresholds are kept as counts, not degrees, so the calibration words must be in place before
    // the line is built. 20 degC is about 107.79 ohm, which gives a count near 3779.
    m[EE_THRESHOLD_MIN / 2] = Stored16(a.Count(Pt100CelsiusToOhm(20.0, 4)));
    m[EE_THRESHOLD_MAX / 2] = Stored16(a.Count(Pt100CelsiusToOhm(80.0, 4)));
  } else {
    // Any family other than resistive and type K gets the type J calibration, while EE_SENSOR_TYPE
    // below still stores the number passed in.
    bool typeK = family == FAMILY_TC_K;
    // Channel 2: 0 uV at count 1200, then 4 uV (type K) or 5 uV (type J) per count.
    m[EE_CAL_20 / 2] = 1200, m[EE_CAL_22 / 2] = 13200;
    Store32(m, EE_CAL_24, 0);
    // The two points lie 12000 counts apart: 48000 / 12000 is 4 uV per count and 60000 / 12000 is
    // 5.
    Store32(m, EE_CAL_28, typeK ? 48000 : 60000);
    // Channel 1 (cold-junction Pt100): 100 ohm at count 2000, R0 138.51 ohm at 12000.
    m[EE_CAL_04 / 2] = 2000, m[EE_CAL_10 / 2] = 12000, m[EE_CAL_18 / 2] = Stored16(13851);
    // Gain points: TwoPointGain(12000, 2000, 3350, 2000) with the factor 27 is 200.
    m[EE_CAL_12 / 2] = 2000, m[EE_CAL_14 / 2] = 3350, m[EE_TC_GAIN / 2] = 200;
    m[EE_CAL_16 / 2] = 250;  // reference temperature 25.0 degC
    m[EE_SENSOR_TYPE_COPY / 2] = static_cast<uint16_t>(typeK ? 1 : 2);
    auto toUv = typeK ? TcKCelsiusToMicrovolt : TcJCelsiusToMicrovolt;
    CalibrationLine c = CalibrationLine::LineC(m);
    // For type K, 100 degC is about 4096 uV, so the count is near 1200 + 4096 / 4 = 2224.
    m[EE_THRESHOLD_MIN / 2] = Stored16(c.Count(toUv(100.0, 1)));
    m[EE_THRESHOLD_MAX / 2] = Stored16(c.Count(toUv(300.0, 1)));
  }
  m[EE_ACTION / 2] = 0;
  m[EE_DISPLAY_OFFSET / 2] = EE_NO_DISPLAY_OFFSET;
  m[EE_FLAGS / 2] = 22;
  m[EE_EMERGENCY_ACTION / 2] = 0;
  m[EE_OUTPUT_TYPE / 2] = 0;
  m[EE_SENSOR_TYPE / 2] = static_cast<uint16_t>(family & EE_WORD_MASK);
  m[EE_LOT / 2] = 12;
  m[EE_SERIAL / 2] = 165;
  // Must come last, so that the checksums are worked out from the final words.
  UpdateChecksums(m, family);
  return m;
}

// A frame may arrive split over several calls, since m_input keeps its first bytes until the rest
// comes; one call may also complete several frames.
void SimKelvastD::Feed(const uint8_t* data, size_t size, std::vector<SimAnswer>& answers) {
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b & 0x80) {
      if (!m_input.empty()) {
        // A frame is under way: this is a data byte with bit 7, or the program cut its frame.
        m_input.push_back(b);
        // At most three bytes were held, so this only pads with zeros to the four that BrokenRule
        // reads: 80 00 followed by 80 is logged as 80 00 80 00.
        m_input.resize(4, 0);
        m_wireLog.Record(BrokenRule(m_input.data()));
      }
      m_input.assign(1, b);  // only a code byte has bit 7: a new frame starts here
    } else if (!m_input.empty()) {
      // With no frame under way a byte without bit 7 is dropped, so after noise the board waits
      // for the next code byte.
      m_input.push_back(b);
    }
    if (m_input.size() == 4) {
      CommandFrame frame = CommandFrame::FromBytes(m_input.data());
      m_input.clear();
      const std::string broken = BrokenRule(frame.bytes.data());
      if (!broken.empty()) m_wireLog.Record(broken);
      // A frame with a wrong check byte or bit 7 in a data byte is not taken; an unknown command
      // or word is echoed and not answered.
      if (!IsFramed(frame.bytes.data())) continue;
      SimAnswer answer;
      answer.echo.assign(frame.bytes.begin(), frame.bytes.end());
      answer.reply = Answer(frame.bytes.data());
      answers.push_back(std::move(answer));
    }
  }
}

void SimKelvastD::ResetInput() {
  std::lock_guard lock(m_mutex);
  m_input.clear();
}

// An empty result means that the request is echoed but gets no reply. Replies carry the request's
// code as their header, except a memory read, whose reply is headed by the write code of the word
// and so names the word it holds.
std::vector<uint8_t> SimKelvastD::Answer(const uint8_t* frame) {
  uint8_t code = frame[0];
  uint16_t value = static_cast<uint16_t>(frame[1] * 128 + frame[2]);
  auto reply = [](uint8_t header, uint16_t v) {
    ReplyFrame r = ReplyFrame::Make(header, v);
    return std::vector<uint8_t>(r.bytes.begin(), r.bytes.end());
  };
  switch (code) {
    case CMD_READ_ANY:
    case CMD_READ_CH1: return reply(code, Channel1Locked());
    case CMD_READ_CH2: return reply(code, Channel2Locked());
    case CMD_READ_STATUS: return reply(code, StatusLocked());
    case CMD_IDENTIFY: {
      int family = m_memory[EE_SENSOR_TYPE / 2];
      uint8_t kind = family == FAMILY_RESISTIVE ? BOARD_KIND_RESISTIVE : BOARD_KIND_THERMOCOUPLE;
      // The release fills the upper 7 bits and the board kind the lower ones: release 23 gives 23
      // * 128 = 2944 plus the kind.
      return reply(code, static_cast<uint16_t>((m_firmware & 0x7F) * 128 + kind));
    }
    case CMD_READ_ZERO: {
      int family = m_memory[EE_SENSOR_TYPE / 2];
      if (family != FAMILY_TC_K && family != FAMILY_TC_J) return reply(code, 0);
      CalibrationLine c = CalibrationLine::LineC(m_memory);
      // The count that stands for 0 uV, which is 1200 with the default calibration; boards that
      // are not thermocouple boards answer 0.
      return reply(code, c.HasSpan() ? Clamp14(c.Count(0.0)) : 0);
    }
    case CMD_EE_READ:
      if (!IsMemoryWord(value)) return {};
      return reply(static_cast<uint8_t>(CMD_EE_WRITE + value), m_memory[value / 2]);
    default:
      if (code > CMD_EE_WRITE || code == CMD_EE_WRITE) {
        unsigned word = code - CMD_EE_WRITE;
        if (!IsMemoryWord(word)) return {};
        const bool ignored =
            std::find(m_ignoredWrites.begin(), m_ignoredWrites.end(), word) != m_ignoredWrites.end();
        if (!ignored) m_memory[word / 2] = value & EE_WORD_MASK;
        // The acknowledgement is the same whether or not the word took the value, so only reading
        // the word back shows an ignored write.
        return reply(code, value & EE_WORD_MASK);
      }
      return {};  // an unknown command is echoed and not answered
  }
}

// Resistive boards measure the main temperature here, thermocouple boards their cold junction.
// Channel2Locked has it the other way round, and an unknown family gives 0 on both.
uint16_t SimKelvastD::Channel1Locked() const {
  int family = m_memory[EE_SENSOR_TYPE / 2];
  if (family == FAMILY_RESISTIVE)
    return CountShowing(CalibrationLine::LineA(m_memory), Pt100CelsiusToOhm, Pt100OhmToCelsius,
                        m_temperature);
  if (family == FAMILY_TC_K || family == FAMILY_TC_J)
    return CountShowing(CalibrationLine::LineD(m_memory), Pt100CelsiusToOhm, Pt100OhmToCelsius,
                        m_ambient);
  return 0;
}

uint16_t SimKelvastD::Channel2Locked() const {
  int family = m_memory[EE_SENSOR_TYPE / 2];
  if (family == FAMILY_RESISTIVE) {
    // Line B already yields degrees, so both conversions pass the value through and ignore the
    // number of decimals.
    auto same = [](double v, int) { return v; };
    return CountShowing(CalibrationLine::LineB(m_memory), same, same, m_ambient);
  }
  if (family == FAMILY_TC_K)
    return CountShowing(CalibrationLine::LineC(m_memory), TcKCelsiusToMicrovolt,
                        TcKMicrovoltToCelsius, m_temperature);
  if (family == FAMILY_TC_J)
    return CountShowing(CalibrationLine::LineC(m_memory), TcJCelsiusToMicrovolt,
                        TcJMicrovoltToCelsius, m_temperature);
  return 0;
}

uint16_t SimKelvastD::StatusLocked() const {
  if (m_statusOverride >= 0) return static_cast<uint16_t>(m_statusOverride & EE_WORD_MASK);
  int family = m_memory[EE_SENSOR_TYPE / 2];
  if (family != FAMILY_RESISTIVE && family != FAMILY_TC_K && family != FAMILY_TC_J) return 0;
  // The alarm watches the main sensor's channel and compares counts with counts. A count equal to
  // a threshold raises no alarm, and neither does a pair with the minimum above the maximum.
  int count = family == FAMILY_RESISTIVE ? Channel1Locked() : Channel2Locked();
  int low = SignedWord(m_memory, EE_THRESHOLD_MIN), high = SignedWord(m_memory, EE_THRESHOLD_MAX);
  if (low > high) return 0;
  return (count < low || count > high) ? 1 : 0;
}

void SimKelvastD::SetTemperature(double degrees) {
  std::lock_guard lock(m_mutex);
  m_temperature = degrees;
}

double SimKelvastD::Temperature() const {
  std::lock_guard lock(m_mutex);
  return m_temperature;
}

void SimKelvastD::SetAmbient(double degrees) {
  std::lock_guard lock(m_mutex);
  m_ambient = degrees;
}

double SimKelvastD::Ambient() const {
  std::lock_guard lock(m_mutex);
  return m_ambient;
}

void SimKelvastD::SetFirmware(uint8_t releaseTimesTen) {
  std::lock_guard lock(m_mutex);
  m_firmware = releaseTimesTen;
}

void SimKelvastD::SetStatusOverride(int value) {
  std::lock_guard lock(m_mutex);
  m_statusOverride = value;
}

MemoryImage SimKelvastD::Memory() const {
  std::lock_guard lock(m_mutex);
  return m_memory;
}

// Cuts each word to 14 bits but leaves the checksum words as given, so the caller has to supply
// matching ones if they matter.
void SimKelvastD::SetMemory(const MemoryImage& memory) {
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < memory.size(); ++i) m_memory[i] = memory[i] & EE_WORD_MASK;
}

uint16_t SimKelvastD::Word(uint8_t word) const {
  std::lock_guard lock(m_mutex);
  return IsMemoryWord(word) ? m_memory[word / 2] : 0;
}

void SimKelvastD::SetWord(uint8_t word, uint16_t value14) {
  std::lock_guard lock(m_mutex);
  if (IsMemoryWord(word)) m_memory[word / 2] = value14 & EE_WORD_MASK;
}

// Replaces the earlier list. It affects only write frames from the line; SetWord and SetMemory
// still change these words.
void SimKelvastD::IgnoreWrites(std::vector<uint8_t> words) {
  std::lock_guard lock(m_mutex);
  m_ignoredWrites = std::move(words);
}

int SimKelvastD::Family() const {
  std::lock_guard lock(m_mutex);
  return m_memory[EE_SENSOR_TYPE / 2];
}

uint16_t SimKelvastD::Channel1Count() const {
  std::lock_guard lock(m_mutex);
  return Channel1Locked();
}

uint16_t SimKelvastD::Channel2Count() const {
  std::lock_guard lock(m_mutex);
  return Channel2Locked();
}

}  // namespace sim
