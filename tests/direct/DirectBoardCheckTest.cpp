#include "DirectBoardCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "CDirectLink.h"
#include "TestLines.h"
#include "protocol/SCommands.h"

namespace {

using Item = DirectBoardCheck::Item;
using Outcome = DirectBoardCheck::Outcome;

class DirectBoardCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.IsReady());
    link.SetPortName(direct_test::kComName);
    ASSERT_TRUE(link.Open(19200));
    // What a read of the simulator's device gives.
    sim::SimKelvastT& d = line.Device();
    check.Record(DirectBoardCheck::kSensorOutput, static_cast<uint16_t>(d.Byte(SADDR_SENSOR_TYPE) << 8 |
                                                                        d.Byte(SADDR_OUTPUT_TYPE)));
    check.Record(DirectBoardCheck::kSerial, d.Word(SADDR_SERIAL));
    check.Record(DirectBoardCheck::kLot, d.Word(SADDR_LOT));
    check.RecordFlags(d.StatusFlags());
    check.Record(DirectBoardCheck::kMax, d.Word(SADDR_THRESHOLD_MAX));
    check.Record(DirectBoardCheck::kMin, d.Word(SADDR_THRESHOLD_MIN));
  }

  // What the write carries: everything as recorded, but for the changes given.
  DirectBoardCheck::Values Carried(const std::vector<std::pair<Item, uint16_t>>& changes) const {
    DirectBoardCheck::Values v{};
    for (int i = DirectBoardCheck::kAction; i < DirectBoardCheck::kItemCount; ++i)
      v[i] = check.Recorded(static_cast<Item>(i));
    for (auto [item, value] : changes) v[item] = value;
    return v;
  }

  direct_test::SimLine line;
  CDirectLink link;
  DirectBoardCheck check;
};

// Each case changes the device on the port after the read (or not) and gives what the write
// carries; the check reads only what the write carries over as read, and finds a difference
// only in a value that is neither the recorded one nor the write's.
TEST_F(DirectBoardCheckTest, ReadsWhatTheWriteCarriesOverAndComparesIt) {
  const sim::SimKelvastT::ByteMap read = line.Device().Map();
  struct Case {
    const char* name;
    std::function<void(sim::SimKelvastT&)> change;
    std::vector<std::pair<Item, uint16_t>> written;
    int exchanges;
    std::vector<Item> differing;
  } cases[] = {
      {"the same device, nothing changed", [](sim::SimKelvastT&) {}, {}, 6, {}},
      // The write changes MAX and every flag: neither the status nor MAX is asked.
      {"the same device, MAX and the flags written",
       [](sim::SimKelvastT&) {},
       {{DirectBoardCheck::kMax, 400}, {DirectBoardCheck::kAction, 1}, {DirectBoardCheck::kEmergency, 1},
        {DirectBoardCheck::kHold, 1}},
       4,
       {}},
      // A write cut part-way: the action it changes already holds the new value.
      {"the same device after a cut write",
       [](sim::SimKelvastT& d) { d.SetByte(SADDR_ACTION, 1); },
       {{DirectBoardCheck::kAction, 1}},
       6,
       {}},
      {"another serial number", [](sim::SimKelvastT& d) { d.SetWord(SADDR_SERIAL, 166); }, {}, 6,
       {DirectBoardCheck::kSerial}},
      {"another output type", [](sim::SimKelvastT& d) { d.SetByte(SADDR_OUTPUT_TYPE, 1); }, {}, 6,
       {DirectBoardCheck::kSensorOutput}},
      // Two unnumbered devices alike but for the settings the write carries over.
      {"another MIN and hold status",
       [](sim::SimKelvastT& d) {
         d.SetWord(SADDR_THRESHOLD_MIN, 150);
         d.SetByte(SADDR_HOLD, 1);
       },
       {{DirectBoardCheck::kMax, 400}},
       5,
       {DirectBoardCheck::kHold, DirectBoardCheck::kMin}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    line.Device().SetMap(read);
    c.change(line.Device());
    const int before = line.Port().Requests();
    EXPECT_EQ(check.Confirm(link, Carried(c.written)), c.differing.empty() ? Outcome::kSame : Outcome::kOther);
    EXPECT_EQ(line.Port().Requests() - before, c.exchanges);
    EXPECT_EQ(check.Differing(), c.differing);
  }
}

TEST_F(DirectBoardCheckTest, ADeviceThatDoesNotAnswerTellsNothing) {
  sim::SimFaults silent;
  silent.silent = true;
  line.Port().SetFaults(silent);
  EXPECT_EQ(check.Confirm(link, Carried({})), Outcome::kNoAnswer);
  EXPECT_TRUE(check.Differing().empty());
}

}  // namespace
