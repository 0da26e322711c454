// What a board's words mean, from the replies of a read batch, and the words a write stores.
// Expected temperatures come from the IEC 60751 and ITS-90 reference tables; the fixtures put
// each point a little above the published resistance or voltage, so the one-decimal truncation
// lands on the table's whole degree. Lines span 8192 counts (or 1024), so their slopes are exact.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/BoardCalibration.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"

namespace {

using Words = std::initializer_list<std::pair<int, int>>;  // (word, 14-bit value as stored)
using Refusal = BoardCalibration::Refusal;
using W = BoardCalibration::WordWrite;

constexpr int kErased = 0x3FFF;

BoardCalibration Board(Words words, double resistanceOffset = 0) {
  BoardCalibration board(resistanceOffset);
  for (const auto& [word, value] : words) board.TakeWord(static_cast<uint8_t>(word), static_cast<uint16_t>(value));
  return board;
}

// Resistive: line A from count 1000 = 100 ohm (word 18 = 2000) to count 9192 = 200 ohm (word 20
// = 12000), 81.92 counts per ohm; KTY line B from count 3000 = -10.0 degC (word 22 = -100, stored
// 14100) to count 8000 = 40.0 degC.
//   count 2590 = 119.41 ohm (50 degC: 119.397), 4155 = 138.513 ohm (100 degC: 138.5055),
//   7215 = 175.867 ohm (200 degC: 175.856).
const Words kResistive = {{58, 0},    {10, 1000}, {12, 9192}, {18, 2000}, {20, 12000},
                          {14, 3000}, {16, 8000}, {22, 14100}, {24, 400}};

// Type K: line C from count 1000 = 0 uV to count 9192 = 41276 uV (1000 degC; words 28 = 2,
// 30 = 8508); Pt100 reference line D from count 1000 = 100 ohm to count 1400 = 138.51 ohm
// (word 18 = 13851); gain points 100 and 160 (words 12, 14); calibrated as K (word 32 = 1);
// reference 25.0 degC (word 16).
const Words kTypeK = {{58, 1},  {20, 1000}, {22, 9192}, {24, 0},   {26, 0},   {28, 2},   {30, 8508},
                      {4, 1000}, {10, 1400}, {18, 13851}, {12, 100}, {14, 160}, {32, 1}, {16, 250}};

BoardCalibration With(Words base, Words more, double resistanceOffset = 0) {
  BoardCalibration board = Board(base, resistanceOffset);
  for (const auto& [word, value] : more) board.TakeWord(static_cast<uint8_t>(word), static_cast<uint16_t>(value));
  return board;
}

TEST(BoardCalibration, ResistiveBoardReadsItsLinesThresholdsAndOffset) {
  const BoardCalibration plain = Board(kResistive);
  EXPECT_EQ(plain.Family(), 0);
  EXPECT_EQ(plain.MainCelsius(2590), 50.0);
  EXPECT_EQ(plain.MainCelsius(4155), 100.0);
  EXPECT_EQ(plain.MainCelsius(7215), 200.0);
  // The resistance offset is added before the curve: 138.513 + 18.82 ohm is past 157.325 (150 degC).
  EXPECT_EQ(Board(kResistive, 18.82).MainCelsius(4155), 150.0);
  // KTY line B gives degrees as it stands.
  EXPECT_NEAR(*plain.AuxCelsius(5500), 15.0, 1e-9);
  EXPECT_NEAR(*plain.AuxCelsius(3000), -10.0, 1e-9);

  // Thresholds are signed counts on line A, shown with the display offset; word 48 = 2590 is 50 degC.
  const BoardCalibration shifted = With(kResistive, {{2, 7215}, {0, 4155}, {48, 2590}});
  EXPECT_EQ(shifted.DisplayOffset(), 50.0);
  EXPECT_EQ(shifted.ThresholdCelsius(2), 250.0);
  EXPECT_EQ(shifted.ThresholdCelsius(0), 150.0);
  // Outside -60..310 once the offset is added: nothing to show (the display shows -60).
  // (200 ohm is past 250 degC; word 48 = 4155 adds 100 degC.)
  EXPECT_EQ(With(kResistive, {{2, 9192}, {48, 4155}}).ThresholdCelsius(2), std::nullopt);
  EXPECT_EQ(With(kResistive, {{2, 7215}, {48, 4155}}).ThresholdCelsius(2), 300.0);
  // Back: 250 shown less the 50 offset is 200 degC = 175.8 ohm at one decimal, 7209.5 counts.
  EXPECT_EQ(shifted.ThresholdCount(250.0, 0), 7209);
}

TEST(BoardCalibration, ThermocoupleBoardReadsItsLinesThresholdsAndGain) {
  const BoardCalibration k = With(kTypeK, {{2, 9192}, {0, 1000}});
  EXPECT_EQ(k.Family(), 1);
  // Truncated to one decimal, within the inverse function's 0.05 degC.
  EXPECT_NEAR(*k.MainCelsius(9192), 1000.0, 0.15);
  EXPECT_EQ(k.ThresholdCelsius(2), 1000.0);  // whole degrees
  EXPECT_EQ(k.ThresholdCelsius(0), 0.0);
  EXPECT_EQ(k.AuxCelsius(1400), 100.0);  // the Pt100 reference, line D
  EXPECT_EQ(k.AuxCelsius(1000), 0.0);
  EXPECT_EQ(k.ReferenceCelsius(), 25.0);
  // 1000 degC is 41275.6 uV at one decimal: 0.4 uV short of count 9192. On type J it is 57953.4 uV.
  EXPECT_EQ(k.ThresholdCount(1000.0, 1), 9191);
  EXPECT_EQ(k.ThresholdCount(1000.0, 2), 12501);

  // Word 48 is worked on line A's fields whatever the family: counts of words 20 and 22 with 0
  // and 212 ohm. 5615 is 119.43 ohm there, 50 degC, added to the thresholds.
  const BoardCalibration offset = With(kTypeK, {{2, 9192}, {48, 5615}});
  EXPECT_EQ(offset.DisplayOffset(), 50.0);
  EXPECT_EQ(offset.ThresholdCelsius(2), 1050.0);

  // Counts of a thermocouple board are raw 14-bit values, never read as negative numbers.
  EXPECT_EQ(With(kTypeK, {{20, 15000}}).MainLine().Count1(), 15000.0);

  // Gain: calibrated for this type, (1400 - 1000) / (160 - 100) x 27; for the other type the
  // count of the reference temperature (word 16) on line C stands for word 14: at 0 degC, 1000.
  EXPECT_EQ(k.ThermocoupleGain(1, 27), 180);
  const BoardCalibration atZero = With(kTypeK, {{16, 0}});
  EXPECT_EQ(atZero.ThermocoupleGain(2, 27), 12);  // 400 / (1000 - 100) x 27
}

TEST(BoardCalibration, WordsNotReadStandAtTheDialogsStartingValues) {
  // Only the counts of line A: its resistances are 0 and 212 ohm, the KTY line -10 to 40 degC.
  const BoardCalibration board = Board({{58, 0}, {10, 0}, {12, 8192}});
  EXPECT_EQ(board.MainLine().Value(4096), 106.0);
  EXPECT_EQ(board.KtyLowCelsius(), -10.0);
  EXPECT_EQ(board.KtyHighCelsius(), 40.0);
  EXPECT_EQ(board.DisplayOffset(), 0.0);
  EXPECT_EQ(BoardCalibration().Family(), -1);
  EXPECT_EQ(Board({{58, 7}}).Family(), -1);
}

TEST(BoardCalibration, ErasedWordsAndLinesWithoutSpanGiveNothing) {
  struct Case {
    std::string name;
    BoardCalibration board;
  };
  // Resistive: both counts of line A erased; thermocouple: both counts of line C erased.
  const Case noMainSpan[] = {
      {"resistive, words 10 and 12 erased", With(kResistive, {{10, kErased}, {12, kErased}, {2, 4155}})},
      {"resistive, words 10 and 12 equal", With(kResistive, {{12, 1000}, {2, 4155}})},
      {"K, words 20 and 22 erased", With(kTypeK, {{20, kErased}, {22, kErased}, {2, 4155}})},
  };
  for (const Case& c : noMainSpan) {
    EXPECT_EQ(c.board.MainCelsius(4155), std::nullopt) << c.name;
    EXPECT_EQ(c.board.ThresholdCelsius(2), std::nullopt) << c.name;
    EXPECT_EQ(c.board.ThresholdCount(100.0, 1), std::nullopt) << c.name;
    EXPECT_EQ(c.board.MovedThreshold(4155, 1.0), std::nullopt) << c.name;
  }
  EXPECT_EQ(With(kResistive, {{10, kErased}, {12, kErased}}).OffsetCount(2.0), std::nullopt);

  // Word 48 erased, or with a 7-bit group 0, is no display offset.
  for (int value : {kErased, 0, 2560 /* 20 x 128 + 0 */, 30 /* 0 x 128 + 30 */})
    EXPECT_EQ(With(kResistive, {{48, value}}).DisplayOffset(), 0.0) << value;

  // Thermocouple reference counts erased: no line D, no gain, no correction.
  const BoardCalibration noReference = With(kTypeK, {{4, kErased}, {10, kErased}});
  EXPECT_EQ(noReference.AuxCelsius(1200), std::nullopt);
  EXPECT_EQ(noReference.ThermocoupleGain(1, 27), std::nullopt);
  EXPECT_EQ(noReference.CorrectionWrites(2.5).refusal, Refusal::NoSpan);
}

TEST(BoardCalibration, GainRefusesABackwardsLine) {
  // Gain points or reference counts that run backwards give no gain: a word would otherwise
  // wrap into a plausible one ((1000 - 1100) as 16 bits / 10000 x 27 = 176).
  EXPECT_EQ(BoardCalibration::CheckedGain(1000, 1100, 10100, 100, 27), std::nullopt);
  EXPECT_EQ(BoardCalibration::CheckedGain(1400, 1000, 100, 160, 27), std::nullopt);
  EXPECT_EQ(BoardCalibration::CheckedGain(1400, 1000, 160, 160, 27), std::nullopt);
  EXPECT_EQ(BoardCalibration::CheckedGain(1400, 1000, 160, 100, 0), std::nullopt);
  EXPECT_EQ(BoardCalibration::CheckedGain(1400, 1000, 160, 100, 27), 180);
  EXPECT_EQ(With(kTypeK, {{12, 160}, {14, 100}}).ThermocoupleGain(1, 27), std::nullopt);
  EXPECT_EQ(With(kTypeK, {{4, 1400}, {10, 1000}}).ThermocoupleGain(1, 27), std::nullopt);
}

TEST(BoardCalibration, OffsetMovesThresholdsSoTheyReadTheSame) {
  // A threshold that reads 100 degC with no offset reads 100 again after a 2 degC offset.
  const BoardCalibration before = With(kResistive, {{2, 4155}});
  const std::optional<int16_t> offset = before.OffsetCount(2.0);
  ASSERT_EQ(offset, 1057);  // 100.7 ohm
  const double shift = before.OffsetCelsius(BoardCalibration::StoredValue(*offset));
  EXPECT_EQ(shift, 1.7);
  const std::optional<int16_t> moved = before.MovedThreshold(4155, shift);
  ASSERT_TRUE(moved);
  const BoardCalibration after = With(kResistive, {{2, *moved}, {48, *offset}});
  EXPECT_EQ(after.ThresholdCelsius(2), 100.0);
  // A threshold the move would carry outside the sensor's range is refused.
  EXPECT_EQ(before.MovedThreshold(7215, -120.0), std::nullopt);
}

TEST(BoardCalibration, ReplyAndBatchBookkeeping) {
  BoardCalibration board;
  EXPECT_TRUE(board.TakeReply(ReplyFrame::Make(0xC1 + 58, 2)));
  EXPECT_EQ(board.Family(), 2);
  EXPECT_FALSE(board.TakeReply(ReplyFrame::Make(0x82, 1234)));  // a channel reply
  EXPECT_FALSE(board.TakeReply(ReplyFrame::Make(0xC1 + 7, 1)));  // no memory word
  EXPECT_FALSE(board.HasReadAll(ReadBatches::DisplayWords(2)));
  for (const LinkRequest& r : ReadBatches::DisplayWords(2))
    if (r.word != 8) board.TakeReply(ReplyFrame::Make(static_cast<uint8_t>(0xC1 + r.word), 1));
  EXPECT_FALSE(board.HasReadAll(ReadBatches::DisplayWords(2)));
  board.TakeReply(ReplyFrame::Make(0xC1 + 8, 1));
  EXPECT_TRUE(board.HasReadAll(ReadBatches::DisplayWords(2)));
  EXPECT_TRUE(board.HasReadAll(ReadBatches::CalibrationWords(2)));  // its zero read is no word
  board.Clear();
  EXPECT_EQ(board.Family(), -1);
  EXPECT_FALSE(board.HasRead(58));
}

// The range a refusal states is the one the point check keeps: its ends are taken, what lies
// just beyond them is not.
TEST(BoardCalibration, PointRangeIsWhatThePointCheckTakes) {
  for (const int family : {0, 1, 2}) {
    SCOPED_TRACE(family);
    const BoardCalibration board = With(kResistive, {{58, static_cast<uint16_t>(family)}});
    const BoardCalibration::Range range = board.PointQuantityRange();
    const double beyond = family == 0 ? 0.02 : 1.0;
    EXPECT_EQ(board.PointRefusal(5000, range.low), Refusal::None);
    EXPECT_EQ(board.PointRefusal(5000, range.high), Refusal::None);
    EXPECT_EQ(board.PointRefusal(5000, range.low - beyond), Refusal::Quantity);
    EXPECT_EQ(board.PointRefusal(5000, range.high + beyond), Refusal::Quantity);
  }
}

TEST(BoardCalibration, WritesAreCodedWordsInWireOrderOrARefusal) {
  struct Case {
    std::string name;
    BoardCalibration::WriteSet set;
    Refusal refusal;
    std::vector<W> words;
  };
  const BoardCalibration resistive = Board(kResistive);
  const BoardCalibration k = Board(kTypeK);
  const Case cases[] = {
      {"points, resistive", resistive.PointWrites(1000, 9192, 100.0, 200.0), Refusal::None,
       {{10, 0x0768}, {12, 0x4768}, {18, 0x0F50}, {20, 0x5D60}}},
      {"points, K: pairs upper half first", k.PointWrites(1000, 9192, 0.0, 41276.0), Refusal::None,
       {{20, 0x0768}, {22, 0x4768}, {24, 0}, {26, 0}, {28, 0x0002}, {30, 0x423C}}},
      // (100.02 - 80) x 100 is 2001.9999... in binary: still 2002 hundredths.
      {"points, resistive, decimal input", resistive.PointWrites(1000, 9192, 100.02, 200.0), Refusal::None,
       {{10, 0x0768}, {12, 0x4768}, {18, 0x0F52}, {20, 0x5D60}}},
      {"points, negative count", resistive.PointWrites(-1, 9192, 100.0, 200.0), Refusal::Count, {}},
      {"points, count past a word", resistive.PointWrites(1000, 14001, 100.0, 200.0), Refusal::Count, {}},
      {"points, no resistance", resistive.PointWrites(1000, 9192, -1.0, 200.0), Refusal::Quantity, {}},
      {"points, 300 ohm past a word", resistive.PointWrites(1000, 9192, 100.0, 300.0), Refusal::Quantity, {}},
      {"points, K off the curve", k.PointWrites(1000, 9192, -9000.0, 41276.0), Refusal::Quantity, {}},
      {"points, K past 1372 degC", k.PointWrites(1000, 9192, 0.0, 60000.0), Refusal::Quantity, {}},
      // Equal counts (a stuck input) make a line without span.
      {"points, equal counts", resistive.PointWrites(5000, 5000, 100.0, 200.0), Refusal::NoSpan, {}},
      {"points, K, equal counts", k.PointWrites(5000, 5000, 0.0, 41276.0), Refusal::NoSpan, {}},
      {"KTY", BoardCalibration::KtyWrites(-10.0, 40.0, 3000, 8000), Refusal::None,
       {{22, 0x6E14}, {24, 0x0310}, {14, 0x1738}, {16, 0x3E40}}},
      {"KTY, 1400.1 degC", BoardCalibration::KtyWrites(-10.0, 1400.1, 3000, 8000), Refusal::Quantity, {}},
      {"KTY, negative count", BoardCalibration::KtyWrites(-10.0, 40.0, -1, 8000), Refusal::Count, {}},
      {"KTY, equal counts", BoardCalibration::KtyWrites(-10.0, 40.0, 3000, 3000), Refusal::NoSpan, {}},
      {"thermocouple", BoardCalibration::ThermocoupleWrites(1, 1000, 1400, 160, 100, 180, 25.0), Refusal::None,
       {{4, 0x0768}, {10, 0x0A78}, {14, 0x0120}, {12, 0x0064}, {6, 0x0134}, {16, 0x017A}, {18, 0x555A}, {32, 1}}},
      {"thermocouple, gain 0", BoardCalibration::ThermocoupleWrites(1, 1000, 1400, 160, 100, 0, 25.0),
       Refusal::Gain, {}},
      {"thermocouple, gain past a word", BoardCalibration::ThermocoupleWrites(1, 1000, 1400, 160, 100, 14001, 25.0),
       Refusal::Gain, {}},
      {"thermocouple, negative count", BoardCalibration::ThermocoupleWrites(2, 1000, -1, 160, 100, 180, 25.0),
       Refusal::Count, {}},
      {"thermocouple, reference off the Pt100 curve",
       BoardCalibration::ThermocoupleWrites(1, 1000, 1400, 160, 100, 180, 900.0), Refusal::Reference, {}},
      {"thermocouple, reference past a word",
       BoardCalibration::ThermocoupleWrites(1, 1000, 1400, 160, 100, 180, 1400.1), Refusal::Reference, {}},
      {"correction, resistive", resistive.CorrectionWrites(1.5), Refusal::None, {{24, 0x031F}, {22, 0x6E05}}},
      // Line D spans 100.01 degC over 400 counts: 2.5 degC is 9 counts.
      {"correction, K", k.CorrectionWrites(2.5), Refusal::None, {{10, 0x0A6F}, {4, 0x075F}}},
      // The same line running backwards moves its counts the other way, by as much.
      {"correction, K, backwards reference line", With(kTypeK, {{4, 1400}, {10, 1000}}).CorrectionWrites(2.5),
       Refusal::None, {{10, 0x0771}, {4, 0x0B01}}},
      {"correction, shift past a word", k.CorrectionWrites(5000.0), Refusal::Count, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.set.refusal, c.refusal) << c.name;
    EXPECT_EQ(c.set.words, c.words) << c.name;
  }
}

}  // namespace
