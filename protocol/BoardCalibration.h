#pragma once
// What a Kelvast(D)'s memory words mean for its family, gathered from the replies of a read batch
// (ReadBatches) as they arrive: the calibration lines, the temperatures of counts, the thresholds
// and the display offset in degrees, the thermocouple gain; and back: the count of a temperature,
// the gain of two pairs of points, the words a calibration writes, each checked against what its
// word can hold before anything is sent.
//
// By family (word 58):
//   resistive: main line A, count -> ohm: (word 10, word 18 / 100 + 80), (word 12, word 20 / 100 + 80)
//              aux line B, KTY count -> degC: (word 14, word 22 / 10), (word 16, word 24 / 10)
//   thermocouple (K or J): main line C, count -> uV: (word 20, words 24 + 26), (word 22, words 28 + 30)
//              aux line D, Pt100 reference count -> ohm: (word 4, 100), (word 10, word 18 / 100)
//              gain word 6, gain points words 12 and 14, reference degC word 16 / 10, type copy 32
// Counts of resistive boards and values are signed words; counts of thermocouple boards are the
// raw 14-bit values. A word not read yet stands at the value a dialog starts from: line A's
// resistances 0 and 212 ohm, the KTY temperatures -10 and 40 degC, everything else 0. Any family
// but resistive reads its words as a thermocouple board does (a type not read yet included).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "protocol/CalibrationLine.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"

class BoardCalibration {
 public:
  struct Range {
    double low, high;
  };
  // One word of a write, its value already coded for the frame.
  struct WordWrite {
    uint8_t word;
    uint16_t coded;
    bool operator==(const WordWrite&) const = default;
  };
  // Why a write was refused; nothing of it may be sent.
  enum class Refusal {
    None,
    NoSpan,     // the calibration gives no value (a line or reference without span)
    Quantity,   // a point, temperature or shift that is off the sensor's curve or beyond its word
    Count,      // a count below 0 or beyond its word
    Gain,       // a gain that is not a positive value a word can hold
    Reference,  // a reference temperature or resistance a word cannot hold
  };
  struct WriteSet {
    std::vector<WordWrite> words;  // in the order they go on the wire; empty when refused
    Refusal refusal = Refusal::None;
    explicit operator bool() const { return refusal == Refusal::None; }
  };

  // resistanceOffset: ohms added to line A's resistance before it becomes degrees (ZYL.INI
  // CONFIGURAZIONE/OFFSET_EST).
  explicit BoardCalibration(double resistanceOffset = 0) : resistanceOffset_(resistanceOffset) {}
  // A whole memory image: every word counts as read, the family is word 58's.
  static BoardCalibration FromMemory(const MemoryImage& memory, double resistanceOffset = 0);

  // ---- taking replies --------------------------------------------------------------------------
  // A word read's reply (header 0xC1 + word). False, and nothing taken, for any other reply.
  bool TakeReply(const ReplyFrame& reply);
  // The 14-bit value of a word as read. Word 58 also sets the family: 0, 1, 2, or -1 for any
  // other value.
  void TakeWord(uint8_t word, uint16_t value14);
  // Forgets every word read and the family.
  void Clear();
  bool HasRead(uint8_t word) const;
  // Every word read of the batch has come (channel reads do not count).
  bool HasReadAll(std::span<const LinkRequest> batch) const;
  // Every word both this read and `other` gave holds the same value: as far as the two reads
  // tell, they are of one board with nothing written between them.
  bool AgreesWith(const BoardCalibration& other) const;

  int Family() const { return family_; }
  bool IsResistive() const { return family_ == FAMILY_RESISTIVE; }
  double ResistanceOffset() const { return resistanceOffset_; }
  // The 14-bit value as read (0 when not read) and the signed value it codes.
  uint16_t Raw(uint8_t word) const;
  int16_t Signed(uint8_t word) const;
  // The 14-bit value a signed word is stored as (a negative v as 14000 + |v|).
  static uint16_t StoredValue(int16_t value);

  // ---- what the words mean ---------------------------------------------------------------------
  CalibrationLine MainLine() const;  // line A on a resistive board, line C otherwise
  CalibrationLine AuxLine() const;   // line B on a resistive board, line D otherwise
  // The line word 48 is worked with: line A's counts and resistances whatever the family (on a
  // thermocouple board the counts of words 20 and 22 with the starting 0 and 212 ohm), so that
  // what a board holds in word 48 keeps meaning what was written there.
  CalibrationLine OffsetLine() const;

  // What the main sensor measures, degC: resistive -60..310, K 0..1200, J (and unknown) 0..850.
  static Range SensorRange(int family);
  Range MainRange() const { return SensorRange(family_); }
  // The auxiliary channel's range: the KTY's -50..90 on a resistive board, the Pt100 reference's
  // -60..310 otherwise.
  Range AuxRange() const;

  // The main channel's temperature for a count, truncated to `decimals`, without display offset
  // and without a range check (the conversion's out-of-range value stays). Nothing when the main
  // line has no span.
  std::optional<double> MainCelsius(double count, int decimals = 1) const;
  // The auxiliary channel's temperature: the KTY degrees as line B gives them (not truncated), or
  // the reference Pt100's, truncated to `decimals`. Nothing when the line has no span.
  std::optional<double> AuxCelsius(double count, int decimals = 1) const;

  // The display offset, degC, of a stored word-48 value: 0 when either 7-bit group is 0, for
  // 0x3FFF (erased) or when the offset line has no span.
  double OffsetCelsius(uint16_t value14) const;
  // Word 48 as read (0 when it has not been read).
  double DisplayOffset() const;
  // A main-channel temperature (MainCelsius, one decimal) with the display offset added, as the
  // display shows it: both are tenths, and so is their sum, which is held at the tenth it stands
  // for (a sum of two tenths can land a hair below it, and the display truncates).
  double ShownCelsius(double plainCelsius) const;
  // A threshold word (0 or 2) as the live display shows it, display offset included. Resistive:
  // one decimal, nothing when line A has no span or the value is outside -60..310 (the display
  // shows -60 then). Thermocouple: whole degrees (half away from zero), nothing when line C has
  // no span (the display shows 0 then).
  std::optional<double> ThresholdCelsius(uint8_t word) const;

  double ReferenceCelsius() const;  // word 16 / 10 of a thermocouple board
  double ReferenceOhms() const;     // word 18 / 100 of a thermocouple board (line D's second point)
  double KtyLowCelsius() const;     // word 22 / 10 of a resistive board
  double KtyHighCelsius() const;    // word 24 / 10 of a resistive board

  // ---- back to words ---------------------------------------------------------------------------
  // The count to store for a threshold the user sees as `shownCelsius` (display offset included)
  // on a sensor of `tcType` (1 K, otherwise J; unused on a resistive board). Nothing when the line
  // has no span or the count does not fit a word.
  std::optional<int16_t> ThresholdCount(double shownCelsius, int tcType) const;
  // A threshold count moved down by `shift` degrees, worked at four decimals from the count as
  // stored (so that a move and its way back meet), rounded to the nearest count. Nothing when
  // the line has no span, or the threshold or its moved value is outside the sensor's range.
  std::optional<int16_t> MovedThreshold(int16_t count, double shift) const;
  // The word-48 count of a display offset of `celsius` on the offset line.
  std::optional<int16_t> OffsetCount(double celsius) const;
  // The display offset a word-48 count stands for on the offset line (one decimal), as the read
  // rule would give it if it took every count as it is. 0 when the line has no span.
  double OffsetOfCount(int16_t count) const;
  // True when the read rule gives back what the count stands for. It does not for a count with
  // a 7-bit group of 0 (read as no offset) or a negative one (stored above 14000).
  bool OffsetReadsBack(int16_t count) const;
  // The count to store for a display offset of `celsius`, which the display shows to the tenth:
  // the count nearest the middle of the tenth that reads back as itself and as that tenth. On a
  // line too coarse to hold that tenth, the count that reads back as itself nearest to it (its
  // offset, OffsetOfCount, is then another tenth: the caller asks the user). Nothing when the
  // line has no span or no count near it fits a word and reads back as itself.
  std::optional<int16_t> StorableOffsetCount(double celsius) const;

  // The gain (a - b) / (c - d) x multiplier, truncated: only when both spans run forward and
  // the gain is a positive value a word can hold. A backwards line gives nothing.
  static std::optional<int16_t> CheckedGain(long a, long b, long c, long d, int16_t multiplier);
  // The gain the live display writes for thermocouple type `tcType`: from the Pt100 reference
  // counts (words 4 and 10) and the gain points (words 12 and 14) when the board was calibrated
  // for that type (word 32), else with the count of the reference temperature on line C in
  // place of word 14.
  std::optional<int16_t> ThermocoupleGain(int tcType, int16_t multiplier) const;

  // The words a value worked out here is read from, for a dialog that makes sure the board it
  // writes to still holds them. The main line's: resistive 10, 12, 18, 20; thermocouple 20, 22,
  // 24, 26, 28, 30. The offset line's: resistive 10, 12, 18, 20; thermocouple 20, 22. A threshold
  // count (ThresholdCount) and a threshold moved by an offset: the main line's, word 48 and the
  // offset line's. The live display's gain (ThermocoupleGain) for `tcType`: words 4, 10, 12 and
  // 32, and word 14 when the board was calibrated for that type, else word 16 and the main line's.
  std::vector<uint8_t> MainLineWords() const;
  std::vector<uint8_t> OffsetLineWords() const;
  std::vector<uint8_t> ThresholdWords() const;
  std::vector<uint8_t> GainWords(int tcType) const;

  // v x scale truncated toward zero, as the board stores tenths or hundredths; decimal input such
  // as 2.3 is not cut to 22 tenths. Beyond +-1e15, or not a number: +-1e15, which no word holds.
  static long long Scaled(double v, double scale);

  // The calibration dialog's two points: counts and quantities (ohms, or microvolts of type K or
  // J) of the main line. Resistive: words 10, 12, 18, 20; thermocouple: 20, 22, 24 + 26, 28 + 30.
  // Two equal counts give a line without span: refusal NoSpan.
  WriteSet PointWrites(long lowCount, long highCount, double lowQuantity, double highQuantity) const;
  // Why one of those points cannot be written (Count or Quantity); None when it can.
  Refusal PointRefusal(long count, double quantity) const;
  // The quantities a point may have, as far as the sensor's curve and the board's words go:
  // ohms on a resistive board, microvolts otherwise.
  Range PointQuantityRange() const;
  // The calibration dialog's correction by `difference` degrees (reference less the internal
  // temperature): a resistive board's KTY temperatures (words 24, 22), a thermocouple board's
  // reference counts moved by the count the difference spans on line D (words 10, 4).
  WriteSet CorrectionWrites(double difference) const;
  // The KTY dialog's write: temperatures (words 22, 24) and counts (words 14, 16); two equal counts
  // give the KTY line no span (NoSpan).
  static WriteSet KtyWrites(double lowCelsius, double highCelsius, long lowCount, long highCount);
  // The thermocouple dialog's write: the reference counts (4, 10), the gain points (14, 12), the
  // gain (6), the reference temperature and its resistance (16, 18) and the type copy (32).
  // A family that is no thermocouple has no such line: refusal NoSpan.
  static WriteSet ThermocoupleWrites(int family, long count100, long refCount, long pointB, long pointA, long gain,
                                     double refCelsius);

 private:
  bool Thermocouple() const { return family_ != FAMILY_RESISTIVE; }
  double Microvolts(uint8_t highWord) const;

  MemoryImage memory_{};
  uint32_t read_ = 0;  // bit word / 2 set for each word read
  int family_ = -1;
  double resistanceOffset_ = 0;
};
