// The read batches go on the wire in exactly the order the dialogs have always sent them: each
// dialog acts on its batch's last reply and converts thresholds with the words that came first.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "protocol/ReadBatches.h"

namespace {

// A read of word w is written as w; the channel, zero and status reads by name (their value
// field is 0 on the wire; anything else shows as -1).
constexpr int CH1 = 0x181, CH2 = 0x182, STATUS = 0x183, ZERO = 0x185;

std::vector<int> Wire(std::span<const LinkRequest> batch) {
  std::vector<int> out;
  for (const LinkRequest& r : batch)
    out.push_back(r.command == 0xC0 ? r.word : r.word != 0 ? -1 : 0x100 + r.command);
  return out;
}

TEST(ReadBatches, EachDialogsBatchInItsWireOrder) {
  struct Case {
    std::string name;
    std::span<const LinkRequest> batch;
    std::vector<int> wire;
  };
  const std::vector<int> displayResistive = {18, 20, 22, 24, 14, 16, 10, 12, 48, 0, 2, 8};
  const std::vector<int> displayThermocouple = {24, 26, 28, 30, 16, 18, 12, 14, 32, 10, 4, 20, 22, 48, 0, 2, 8};
  const Case cases[] = {
      {"display words, resistive", ReadBatches::DisplayWords(0), displayResistive},
      {"display words, K", ReadBatches::DisplayWords(1), displayThermocouple},
      {"display words, J", ReadBatches::DisplayWords(2), displayThermocouple},
      {"display words, unknown", ReadBatches::DisplayWords(-1), {}},
      {"display words, type 3", ReadBatches::DisplayWords(3), {}},
      {"display poll, resistive", ReadBatches::DisplayPoll(0),
       {CH1, STATUS, CH1, 58, CH1, 56, CH1, 60, CH1, 62, CH1, CH2}},
      {"display poll, K", ReadBatches::DisplayPoll(1), {CH2, STATUS, CH2, 58, CH2, 56, CH2, 60, CH2, 62, CH2, CH1}},
      {"display poll, type not read", ReadBatches::DisplayPoll(-1),
       {CH2, STATUS, CH2, 58, CH2, 56, CH2, 60, CH2, 62, CH2, CH1}},
      {"offset poll, resistive", ReadBatches::OffsetPoll(0), {CH1, STATUS, CH1, 58, CH1, CH2}},
      {"offset poll, J", ReadBatches::OffsetPoll(2), {CH2, STATUS, CH2, 58, CH2, CH1}},
      {"calibration words, resistive", ReadBatches::CalibrationWords(0), {18, 20, 22, 24, 14, 16, 10, 12}},
      {"calibration words, K", ReadBatches::CalibrationWords(1), {18, ZERO, 24, 26, 28, 30, 22, 24, 4, 10, 20, 22}},
      {"calibration words, J", ReadBatches::CalibrationWords(2), {18, ZERO, 24, 26, 28, 30, 22, 24, 4, 10, 20, 22}},
      {"calibration words, unknown", ReadBatches::CalibrationWords(-1), {}},
      {"calibration poll, resistive", ReadBatches::CalibrationPoll(0), {CH1, CH2}},
      {"calibration poll, K", ReadBatches::CalibrationPoll(1), {ZERO, CH2, CH1}},
      {"calibration poll, unknown", ReadBatches::CalibrationPoll(-1), {}},
      {"KTY opening", ReadBatches::KtyOpening(), {24, 22, 14, 16, CH2, 58}},
      {"KTY poll", ReadBatches::KtyPoll(), {CH2, 58}},
      {"thermocouple opening", ReadBatches::ThermocoupleOpening(), {ZERO, 4, 10, 12, 14, 16}},
      {"thermocouple poll", ReadBatches::ThermocouplePoll(), {CH1, CH2, 58, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(Wire(c.batch), c.wire) << c.name;
}

}  // namespace
