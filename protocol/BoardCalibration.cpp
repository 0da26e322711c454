/*
 * Turns the words of a board's memory into calibration lines and temperatures, and turns
 * temperatures and calibration points back into words to write. Words come in through TakeWord,
 * from a whole image or from single replies, and the sensor type word sets the family by which the
 * others are understood: the same address can hold a count for one family and a resistance for
 * another. Readings go from count through a line to ohms or microvolts and then to degrees. The
 * write methods check their input first and return either a full set of words or a refusal.
 */
#include "protocol/BoardCalibration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/TemperatureConversions.h"

namespace {

// Where a dialog's fields stand before their words have been read.
constexpr double kStartR1 = 0.0, kStartR2 = 212.0;           // line A, ohm
constexpr double kStartKtyLow = -10.0, kStartKtyHigh = 40.0;  // line B, degC
constexpr double kOhmBase = 80.0;     // line A's resistances are stored as (R - 80 ohm) x 100
constexpr double kReferenceOhms = 100.0;  // line D's first point: the Pt100 at 0 degC

// Degrees Celsius, both ends included. The first also serves as the auxiliary range of a
// thermocouple board, whose reference sensor is resistive.
constexpr BoardCalibration::Range kResistiveRange{-60.0, 310.0};
constexpr BoardCalibration::Range kTcKRange{0.0, 1200.0};
constexpr BoardCalibration::Range kTcJRange{0.0, 850.0};
constexpr BoardCalibration::Range kKtyRange{-50.0, 90.0};
// Far beyond any offset the dialogs accept (they refuse 50 degrees and more): no count is looked
// for there.
constexpr double kLargestOffset = 1000.0;

// Spreads the 14 bits over two bytes of seven bits each, the form the codec decodes: 300 is 2 x
// 128 + 44 and becomes 0x022C.
uint16_t Coded(uint16_t value14) { return static_cast<uint16_t>((value14 >> 7 & 0x7F) << 8 | (value14 & 0x7F)); }

bool Fits16(long long v) { return CValueCodec::Fits16(v); }

// A count taken from a label or a channel: from 0 up and within a word.
bool CountFits(long long v) { return v >= 0 && Fits16(v); }

// Any family other than K is taken as J, so this is for thermocouple boards only.
double TcCelsius(int family, double microvolts, int decimals) {
  return family == FAMILY_TC_K ? TcKMicrovoltToCelsius(microvolts, decimals) : TcJMicrovoltToCelsius(microvolts, decimals);
}

double TcMicrovolts(int tcType, double celsius, int decimals) {
  return tcType == FAMILY_TC_K ? TcKCelsiusToMicrovolt(celsius, decimals) : TcJCelsiusToMicrovolt(celsius, decimals);
}

bool Outside(double t, BoardCalibration::Range r) { return t < r.low || t > r.high; }

// The caller must have made sure that value fits a word: the encoded result is used without asking
// whether there is one.
void Add16(std::vector<BoardCalibration::WordWrite>& words, uint8_t word, long long value) {
  words.push_back({word, *g_valueCodec.TryEncode16(value)});
}

BoardCalibration::WriteSet Refused(BoardCalibration::Refusal why) { return {{}, why}; }

}  // namespace

BoardCalibration BoardCalibration::FromMemory(const MemoryImage& memory, double resistanceOffset) {
  BoardCalibration board(resistanceOffset);
  // Addresses go up in twos while the image is indexed by word, so address 6 is memory[3].
  // TakeWord also marks each word as read and sets the family.
  for (uint8_t word = 0; word <= EE_LAST_WORD; word += 2) board.TakeWord(word, memory[word / 2]);
  return board;
}

// ---- taking replies ----------------------------------------------------------------------------

bool BoardCalibration::TakeReply(const ReplyFrame& reply) {
  // Must come before the subtraction, which is unsigned and would wrap to a huge address for a
  // smaller header.
  if (reply.Header() < CMD_EE_WRITE) return false;
  const unsigned word = reply.Header() - CMD_EE_WRITE;
  if (!IsMemoryWord(word)) return false;
  TakeWord(static_cast<uint8_t>(word), reply.Raw());
  return true;
}

// Every word enters here, so the value, its read mark and the family stay in step. Addresses that
// are no memory word are ignored.
void BoardCalibration::TakeWord(uint8_t word, uint16_t value14) {
  if (!IsMemoryWord(word)) return;
  const uint16_t value = value14 & EE_WORD_MASK;
  memory_[word / 2] = value;
  read_ |= 1u << (word / 2);
  // A type above the last known one leaves the family at -1, the same as after Clear().
  if (word == EE_SENSOR_TYPE) family_ = value <= FAMILY_TC_J ? value : -1;
}

void BoardCalibration::Clear() {
  memory_.fill(0);
  read_ = 0;
  family_ = -1;
}

bool BoardCalibration::HasRead(uint8_t word) const { return IsMemoryWord(word) && (read_ >> (word / 2) & 1u) != 0; }

// Compares only words that both boards have read. Two boards with no word in common therefore
// agree.
bool BoardCalibration::AgreesWith(const BoardCalibration& other) const {
  for (unsigned word = 0; word <= EE_LAST_WORD; word += 2) {
    const auto w = static_cast<uint8_t>(word);
    if (HasRead(w) && other.HasRead(w) && Raw(w) != other.Raw(w)) return false;
  }
  return true;
}

// Looks only at the read requests of the batch; an empty batch counts as read.
bool BoardCalibration::HasReadAll(std::span<const LinkRequest> batch) const {
  for (const LinkRequest& r : batch)
    if (r.command == CMD_EE_READ && !HasRead(r.word)) return false;
  return true;
}

// An address outside the memory gives 0, which may also be a stored value; HasRead tells the two
// apart.
uint16_t BoardCalibration::Raw(uint8_t word) const { return IsMemoryWord(word) ? memory_[word / 2] : 0; }

int16_t BoardCalibration::Signed(uint8_t word) const { return g_valueCodec.Decode16(Coded(Raw(word))); }

// The way back from Coded: the high byte counts 128s, so 0x022C becomes 2 x 128 + 44 = 300.
uint16_t BoardCalibration::StoredValue(int16_t value) {
  const uint16_t coded = g_valueCodec.Encode16(value);
  return static_cast<uint16_t>((coded >> 8) * 128 + (coded & 0x7F));
}

// The value fills two neighbouring words, the high half first. PointWrites stores it in the same
// order.
double BoardCalibration::Microvolts(uint8_t highWord) const {
  const uint32_t pair = uint32_t(Coded(Raw(highWord))) << 16 | Coded(Raw(static_cast<uint8_t>(highWord + 2)));
  return g_valueCodec.Decode32(pair);
}

// ---- what the words mean -----------------------------------------------------------------------

CalibrationLine BoardCalibration::MainLine() const {
  // Each line is two points, given as count, quantity, count, quantity. For a thermocouple the
  // quantity is microvolts; otherwise the line is the resistance line that the display offset uses
  // too.
  if (Thermocouple())
    return {double(Raw(EE_CAL_20)), Microvolts(EE_CAL_24), double(Raw(EE_CAL_22)), Microvolts(EE_CAL_28)};
  return OffsetLine();
}

// On a thermocouple board this is the reference sensor's line in ohms, from 100 ohm to the stored
// reference resistance. Otherwise it is the KTY line, which gives degrees directly.
CalibrationLine BoardCalibration::AuxLine() const {
  if (Thermocouple()) return {double(Raw(EE_CAL_04)), kReferenceOhms, double(Raw(EE_CAL_10)), ReferenceOhms()};
  return {double(Signed(EE_CAL_14)), KtyLowCelsius(), double(Signed(EE_CAL_16)), KtyHighCelsius()};
}

// A thermocouple board stores no resistances for this line, so the start values 0 and 212 ohm
// stand at its two counts. On a resistive board a stored 2000 means 2000 / 100 + 80 = 100 ohm, and
// a resistance not yet read stands at its start value.
CalibrationLine BoardCalibration::OffsetLine() const {
  if (Thermocouple()) return {double(Raw(EE_CAL_20)), kStartR1, double(Raw(EE_CAL_22)), kStartR2};
  const double r1 = HasRead(EE_CAL_18) ? Signed(EE_CAL_18) / 100.0 + kOhmBase : kStartR1;
  const double r2 = HasRead(EE_CAL_20) ? Signed(EE_CAL_20) / 100.0 + kOhmBase : kStartR2;
  return {double(Signed(EE_CAL_10)), r1, double(Signed(EE_CAL_12)), r2};
}

// Every family but resistive and K gets J's range, an unknown one included.
BoardCalibration::Range BoardCalibration::SensorRange(int family) {
  if (family == FAMILY_RESISTIVE) return kResistiveRange;
  return family == FAMILY_TC_K ? kTcKRange : kTcJRange;
}

BoardCalibration::Range BoardCalibration::AuxRange() const { return Thermocouple() ? kResistiveRange : kKtyRange; }

std::optional<double> BoardCalibration::MainCelsius(double count, int decimals) const {
  const CalibrationLine line = MainLine();
  // Two points without a span between them define no line, so there is no temperature to give.
  if (!line.HasSpan()) return std::nullopt;
  if (Thermocouple()) return TcCelsius(family_, line.Value(count), decimals);
  return Pt100OhmToCelsius(line.Value(count) + resistanceOffset_, decimals);
}

std::optional<double> BoardCalibration::AuxCelsius(double count, int decimals) const {
  const CalibrationLine line = AuxLine();
  if (!line.HasSpan()) return std::nullopt;
  if (Thermocouple()) return Pt100OhmToCelsius(line.Value(count), decimals);
  return line.Value(count);
}

// Stored values with an empty upper or lower seven-bit half mean no offset, as does the reserved
// value. So 128 (1 and 0) gives 0 degrees, while 130 (1 and 2) is looked up on the line.
// OffsetReadsBack exists because of these gaps.
double BoardCalibration::OffsetCelsius(uint16_t value14) const {
  const CalibrationLine line = OffsetLine();
  const uint16_t n = value14 & EE_WORD_MASK;
  if ((n >> 7) == 0 || (n & 0x7F) == 0 || n == EE_NO_DISPLAY_OFFSET || !line.HasSpan()) return 0;
  return Pt100OhmToCelsius(line.Value(n) + resistanceOffset_, 1);
}

double BoardCalibration::DisplayOffset() const {
  return HasRead(EE_DISPLAY_OFFSET) ? OffsetCelsius(Raw(EE_DISPLAY_OFFSET)) : 0;
}

// Adds the display offset and rounds to the tenth: 20.04 with an offset of 1.5 shows as 21.5.
double BoardCalibration::ShownCelsius(double plainCelsius) const {
  const double sum = plainCelsius + DisplayOffset();
  // A reading out of every range (NaN, the conversions' far-off values) stays as it is.
  if (!std::isfinite(sum) || std::fabs(sum) > 1e6) return sum;
  return std::round(sum * 10.0) / 10.0;
}

std::optional<double> BoardCalibration::ThresholdCelsius(uint8_t word) const {
  const std::optional<double> t = MainCelsius(Signed(word), 1);
  if (!t) return std::nullopt;
  const double shown = ShownCelsius(*t);
  // Thermocouple thresholds are shown in whole degrees, resistive ones in tenths.
  if (Thermocouple()) return RoundHalfAway(shown) + 0.0;  // adding 0.0 turns a rounded -0 into 0
  if (Outside(shown, kResistiveRange)) return std::nullopt;
  return shown;
}

double BoardCalibration::ReferenceCelsius() const { return Signed(EE_CAL_16) / 10.0; }
double BoardCalibration::ReferenceOhms() const { return Signed(EE_CAL_18) / 100.0; }
double BoardCalibration::KtyLowCelsius() const {
  return HasRead(EE_CAL_22) ? Signed(EE_CAL_22) / 10.0 : kStartKtyLow;
}
double BoardCalibration::KtyHighCelsius() const {
  return HasRead(EE_CAL_24) ? Signed(EE_CAL_24) / 10.0 : kStartKtyHigh;
}

// ---- back to words -----------------------------------------------------------------------------

std::optional<int16_t> BoardCalibration::ThresholdCount(double shownCelsius, int tcType) const {
  // Thresholds are shown with the display offset added, so it comes off before the conversion. The
  // thermocouple table is chosen by tcType, not by the family read from the board.
  const double plain = shownCelsius - DisplayOffset();
  if (Thermocouple()) return MainLine().CheckedCount(TcMicrovolts(tcType, plain, 1));
  return MainLine().CheckedCount(Pt100CelsiusToOhm(plain, 1));
}

// Takes the threshold's temperature, lowers it by shift and finds the count for the result: 50
// degrees with a shift of 2 becomes 48. The temperature must lie in the sensor's range both before
// and after. Four decimals are kept so that rounding to tenths does not move the count.
std::optional<int16_t> BoardCalibration::MovedThreshold(int16_t count, double shift) const {
  constexpr int kDecimals = 4;
  const CalibrationLine line = MainLine();
  if (!line.HasSpan()) return std::nullopt;
  const Range range = MainRange();
  if (Thermocouple()) {
    const double t = TcCelsius(family_, line.Value(count), kDecimals);
    const double moved = t - shift;
    if (Outside(t, range) || Outside(moved, range)) return std::nullopt;
    return line.CheckedCount(TcMicrovolts(family_, moved, kDecimals), true);
  }
  const double t = Pt100OhmToCelsius(line.Value(count) + resistanceOffset_, kDecimals);
  const double moved = t - shift;
  if (Outside(t, range) || Outside(moved, range)) return std::nullopt;
  // The resistance offset was added on the way to degrees, so it is taken off again on the way
  // back to the line.
  return line.CheckedCount(Pt100CelsiusToOhm(moved, kDecimals) - resistanceOffset_, true);
}

std::optional<int16_t> BoardCalibration::OffsetCount(double celsius) const {
  return OffsetLine().CheckedCount(Pt100CelsiusToOhm(celsius, 1));
}

// The same sum as OffsetCelsius, but without its values that mean no offset. Comparing the two
// shows whether a count survives being stored.
double BoardCalibration::OffsetOfCount(int16_t count) const {
  const CalibrationLine line = OffsetLine();
  if (!line.HasSpan()) return 0;
  return Pt100OhmToCelsius(line.Value(count) + resistanceOffset_, 1);
}

bool BoardCalibration::OffsetReadsBack(int16_t count) const {
  return OffsetCelsius(StoredValue(count)) == OffsetOfCount(count);
}

std::optional<int16_t> BoardCalibration::StorableOffsetCount(double celsius) const {
  const CalibrationLine line = OffsetLine();
  // The bound also keeps the conversion to a whole number of tenths below well within a long.
  if (!line.HasSpan() || !std::isfinite(celsius) || std::fabs(celsius) > kLargestOffset) return std::nullopt;
  // The read rule truncates the offset to the tenth, toward zero: the temperatures that read back
  // as this tenth lie between it and the next tenth away from zero, and the count aimed at is
  // the middle of them, so that no rounding on the way moves it into the tenth next door.
  const long tenth = std::lround(celsius * 10.0);
  // For 2.3 degrees tenth is 23 and the aim is 2.35; for -2.3 it is -2.35. Zero is aimed at
  // directly, since truncation reaches it from both sides.
  const double middle = tenth == 0 ? 0.0 : (static_cast<double>(tenth) + (tenth > 0 ? 0.5 : -0.5)) / 10.0;
  const double ohms = Pt100CelsiusToOhm(middle, 4);
  // Written as a negation so that a NaN is refused as well.
  if (!(ohms > 0)) return std::nullopt;
  const std::optional<int16_t> centre = line.CheckedCount(ohms - resistanceOffset_, true);
  if (!centre) return std::nullopt;
  // Outward from the middle: the first count that reads back as itself and as the tenth asked;
  // failing one, the count that reads back as itself nearest to that tenth.
  constexpr int kSearch = 8;
  std::optional<int16_t> nearest;
  long nearestMiss = 0;
  // Tries the centre, then +1, -1, +2, -2 and so on up to 8 away, 17 counts at most. Negative
  // counts and those that would read back as another offset are passed over.
  for (int step = 0; step <= kSearch; ++step) {
    for (const int sign : {1, -1}) {
      if (step == 0 && sign < 0) continue;
      const long long c = *centre + sign * step;
      if (c < 0 || !Fits16(c) || !OffsetReadsBack(static_cast<int16_t>(c))) continue;
      const auto count = static_cast<int16_t>(c);
      const long miss = std::labs(std::lround(OffsetOfCount(count) * 10.0) - tenth);
      if (miss == 0) return count;
      // The strict comparison keeps the earlier of two equal misses, which is the one closer to
      // the centre.
      if (!nearest || miss < nearestMiss) {
        nearest = count;
        nearestMiss = miss;
      }
    }
  }
  return nearest;
}

// Both differences must be positive. With 3000 - 1000 over 2500 - 1500 and a multiplier of 100 the
// gain is 2 x 100 = 200. Fractions are cut off, and a result below 1 or beyond a word is refused.
std::optional<int16_t> BoardCalibration::CheckedGain(long a, long b, long c, long d, int16_t multiplier) {
  if (a <= b || c <= d || multiplier <= 0) return std::nullopt;
  const double gain = std::trunc(double(a - b) / double(c - d) * multiplier);
  if (!(gain >= 1) || gain > double(CValueCodec::kMax16)) return std::nullopt;
  return static_cast<int16_t>(gain);
}

std::optional<int16_t> BoardCalibration::ThermocoupleGain(int tcType, int16_t multiplier) const {
  const long high = Raw(EE_CAL_10), low = Raw(EE_CAL_04);
  // When the stored type is the one asked for, the stored count of the reference point can be used
  // as it is.
  if (tcType == Signed(EE_SENSOR_TYPE_COPY)) return CheckedGain(high, low, Signed(EE_CAL_14), Signed(EE_CAL_12), multiplier);
  // The reference temperature's count on line C stands for the stored one.
  const std::optional<int16_t> reference =
      MainLine().CheckedCount(TcKCelsiusToMicrovolt(ReferenceCelsius(), 1));
  if (!reference) return std::nullopt;
  return CheckedGain(high, low, *reference, Signed(EE_CAL_12), multiplier);
}

// Must name the words that MainLine reads. For a thermocouple that includes the low halves of both
// microvolt values, which Microvolts fetches by itself.
std::vector<uint8_t> BoardCalibration::MainLineWords() const {
  if (Thermocouple()) return {EE_CAL_20, EE_CAL_22, EE_CAL_24, EE_CAL_26, EE_CAL_28, EE_CAL_30};
  return OffsetLineWords();
}

std::vector<uint8_t> BoardCalibration::OffsetLineWords() const {
  // Only the counts are listed, because the resistances of this line are fixed for a thermocouple.
  if (Thermocouple()) return {EE_CAL_20, EE_CAL_22};
  return {EE_CAL_10, EE_CAL_12, EE_CAL_18, EE_CAL_20};
}

// The words behind a shown threshold: the main line, the display offset and the line that gives
// the offset its degrees. A word needed twice is listed once.
std::vector<uint8_t> BoardCalibration::ThresholdWords() const {
  std::vector<uint8_t> words = MainLineWords();
  words.push_back(EE_DISPLAY_OFFSET);
  for (uint8_t w : OffsetLineWords())
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  return words;
}

// Follows the two ways of ThermocoupleGain. The choice rests on the type copy held at the moment,
// so the list can change once that word has been read.
std::vector<uint8_t> BoardCalibration::GainWords(int tcType) const {
  std::vector<uint8_t> words{EE_CAL_04, EE_CAL_10, EE_CAL_12, EE_SENSOR_TYPE_COPY};
  if (tcType == Signed(EE_SENSOR_TYPE_COPY)) {
    words.push_back(EE_CAL_14);
    return words;
  }
  words.push_back(EE_CAL_16);
  for (uint8_t w : MainLineWords()) words.push_back(w);
  return words;
}

// Truncates toward zero after a tiny push away from it, because 0.29 x 100 comes out just below 29
// and would be cut to 28. NaN and huge values become 1e15 in size, which no word can hold, so the
// callers' range checks refuse them; casting them directly would be undefined.
long long BoardCalibration::Scaled(double v, double scale) {
  const double scaled = v * scale;
  constexpr double kHuge = 1e15;
  if (std::isnan(scaled)) return static_cast<long long>(kHuge);
  if (scaled >= kHuge) return static_cast<long long>(kHuge);
  if (scaled <= -kHuge) return -static_cast<long long>(kHuge);
  const double nudge = 1e-7 * (std::fabs(scaled) > 1.0 ? std::fabs(scaled) : 1.0);
  return static_cast<long long>(std::trunc(scaled + (scaled >= 0 ? nudge : -nudge)));
}

// The count is judged before the quantity, so a point with both wrong reports the count.
BoardCalibration::Refusal BoardCalibration::PointRefusal(long count, double quantity) const {
  if (!CountFits(count)) return Refusal::Count;
  // A point lies on the sensor's curve when its conversion did not give the out-of-range value.
  if (!Thermocouple()) {
    if (!(quantity > 0) || !Fits16(Scaled(quantity - kOhmBase, 100.0))) return Refusal::Quantity;
    return Refusal::None;
  }
  const double outside = family_ == FAMILY_TC_K ? TC_K_OUT_OF_RANGE : TC_J_OUT_OF_RANGE;
  // Converting the microvolts back to degrees shows whether they lie on the thermocouple's curve.
  // The last test makes sure the value can be encoded in two words, which PointWrites then relies
  // on.
  if (!std::isfinite(quantity) || quantity == TC_UV_OUT_OF_RANGE || TcCelsius(family_, quantity, 1) == outside ||
      !g_valueCodec.TryEncode32(Scaled(quantity, 1.0))) {
    return Refusal::Quantity;
  }
  return Refusal::None;
}

// For a resistive board the limits come from the storage form, 80 ohm plus a signed word of
// hundredths, not from the sensor.
BoardCalibration::Range BoardCalibration::PointQuantityRange() const {
  if (!Thermocouple()) {
    return {kOhmBase + double(CValueCodec::kMin16) / 100.0, kOhmBase + double(CValueCodec::kMax16) / 100.0};
  }
  // The microvolts the thermocouple's table covers.
  return family_ == FAMILY_TC_K ? Range{-5890.0, 54886.0} : Range{-8094.0, 69553.0};
}

// All refusals are settled before the first word is added, so a refused set holds no words. Equal
// counts are refused because they would give a line without a span.
BoardCalibration::WriteSet BoardCalibration::PointWrites(long lowCount, long highCount, double lowQuantity,
                                                         double highQuantity) const {
  const Refusal low = PointRefusal(lowCount, lowQuantity), high = PointRefusal(highCount, highQuantity);
  // A count refused for either point comes first, as the counts are checked before the points.
  if (low == Refusal::Count || high == Refusal::Count) return Refused(Refusal::Count);
  if (low != Refusal::None || high != Refusal::None) return Refused(Refusal::Quantity);
  if (lowCount == highCount) return Refused(Refusal::NoSpan);
  WriteSet set;
  if (!Thermocouple()) {
    Add16(set.words, EE_CAL_10, lowCount);
    Add16(set.words, EE_CAL_12, highCount);
    Add16(set.words, EE_CAL_18, Scaled(lowQuantity - kOhmBase, 100.0));
    Add16(set.words, EE_CAL_20, Scaled(highQuantity - kOhmBase, 100.0));
    return set;
  }
  Add16(set.words, EE_CAL_20, lowCount);
  Add16(set.words, EE_CAL_22, highCount);
  // Each quantity goes into two words, the upper 16 bits at the address and the lower 16 at the
  // address plus 2.
  for (const auto& [word, q] : {std::pair{EE_CAL_24, lowQuantity}, std::pair{EE_CAL_28, highQuantity}}) {
    const uint32_t pair = *g_valueCodec.TryEncode32(Scaled(q, 1.0));
    set.words.push_back({word, static_cast<uint16_t>(pair >> 16)});
    set.words.push_back({static_cast<uint8_t>(word + 2), static_cast<uint16_t>(pair & 0xFFFF)});
  }
  return set;
}

BoardCalibration::WriteSet BoardCalibration::CorrectionWrites(double difference) const {
  WriteSet set;
  if (!Thermocouple()) {
    // Both KTY temperatures move by the same amount, so the slope stays. From -10 and 40 a
    // difference of 1.5 gives -8.5 and 41.5, stored as -85 and 415.
    const long long high = Scaled(difference + KtyHighCelsius(), 10.0), low = Scaled(difference + KtyLowCelsius(), 10.0);
    if (!Fits16(high) || !Fits16(low)) return Refused(Refusal::Quantity);
    Add16(set.words, EE_CAL_24, high);
    Add16(set.words, EE_CAL_22, low);
    return set;
  }
  // Degrees per count of the reference line, signed: a line that runs backwards moves its counts
  // the other way, it is never read as a huge forward span.
  const long long low = Raw(EE_CAL_04), high = Raw(EE_CAL_10);
  const long long span = high - low;
  const double k = span == 0 ? 0
                             : (Pt100OhmToCelsius(ReferenceOhms(), 2) - Pt100OhmToCelsius(kReferenceOhms, 2)) /
                                   double(span);
  // Refused here because the next step divides by k. It is 0 for equal counts and also when both
  // points have the same temperature.
  if (k == 0 || !std::isfinite(k)) return Refused(Refusal::NoSpan);
  // The shift moves both counts; it is never cut to 16 bits, so a shift too large is refused.
  const long long shift = Scaled(difference / k, 1.0);
  if (!Fits16(high - shift) || !Fits16(low - shift)) return Refused(Refusal::Count);
  Add16(set.words, EE_CAL_10, high - shift);
  Add16(set.words, EE_CAL_04, low - shift);
  return set;
}

// Temperatures are stored in tenths, so -10 becomes -100. The low point's temperature and count go
// to the words AuxLine reads as its first point, the high point's to its second.
BoardCalibration::WriteSet BoardCalibration::KtyWrites(double lowCelsius, double highCelsius, long lowCount,
                                                       long highCount) {
  const long long low = Scaled(lowCelsius, 10.0), high = Scaled(highCelsius, 10.0);
  if (!Fits16(low) || !Fits16(high)) return Refused(Refusal::Quantity);
  if (!CountFits(lowCount) || !CountFits(highCount)) return Refused(Refusal::Count);
  // Two equal counts give the KTY line no span.
  if (lowCount == highCount) return Refused(Refusal::NoSpan);
  WriteSet set;
  Add16(set.words, EE_CAL_22, low);
  Add16(set.words, EE_CAL_24, high);
  Add16(set.words, EE_CAL_14, lowCount);
  Add16(set.words, EE_CAL_16, highCount);
  return set;
}

// The gain and the four counts are taken as given and only checked. The reference is given in
// degrees alone and stored twice, as temperature and as the resistance worked out from it, so the
// two agree.
BoardCalibration::WriteSet BoardCalibration::ThermocoupleWrites(int family, long count100, long refCount,
                                                                long pointB, long pointA, long gain,
                                                                double refCelsius) {
  if (family != FAMILY_TC_K && family != FAMILY_TC_J) return Refused(Refusal::NoSpan);
  if (gain <= 0 || !Fits16(gain)) return Refused(Refusal::Gain);
  for (long count : {count100, refCount, pointB, pointA})
    if (!CountFits(count)) return Refused(Refusal::Count);
  const long long tenths = Scaled(refCelsius, 10.0);
  const double ohms = Pt100CelsiusToOhm(refCelsius, 1);
  // The resistance is rounded to the nearest hundredth before Scaled, which would only truncate.
  // The -1 is a filler for a resistance that the next line refuses.
  const long long hundredths = ohms > 0 ? Scaled(RoundHalfAway(ohms * 100.0), 1.0) : -1;
  if (!Fits16(tenths) || !(ohms > 0) || !Fits16(hundredths)) return Refused(Refusal::Reference);
  WriteSet set;
  Add16(set.words, EE_CAL_04, count100);
  Add16(set.words, EE_CAL_10, refCount);
  Add16(set.words, EE_CAL_14, pointB);
  Add16(set.words, EE_CAL_12, pointA);
  Add16(set.words, EE_TC_GAIN, gain);
  Add16(set.words, EE_CAL_16, tenths);
  Add16(set.words, EE_CAL_18, hundredths);
  // ThermocoupleGain compares this copy with the type it is asked for to decide whether the stored
  // reference count applies.
  Add16(set.words, EE_SENSOR_TYPE_COPY, family);
  return set;
}
