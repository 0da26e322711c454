// The simulated Kelvast(D) as a byte-in, bytes-out machine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "simulator/SimKelvastD.h"

namespace {

using sim::SimAnswer;
using sim::SimKelvastD;

std::vector<SimAnswer> Send(SimKelvastD& d, const std::vector<uint8_t>& bytes) {
  std::vector<SimAnswer> answers;
  d.Feed(bytes.data(), bytes.size(), answers);
  return answers;
}

std::vector<uint8_t> Bytes(const CommandFrame& f) { return {f.bytes.begin(), f.bytes.end()}; }

// One request, one answer; returns the reply (empty when there was none).
std::vector<uint8_t> Exchange(SimKelvastD& d, const CommandFrame& f) {
  auto answers = Send(d, Bytes(f));
  EXPECT_EQ(answers.size(), 1u);
  if (answers.empty()) return {};
  EXPECT_EQ(answers[0].echo, Bytes(f));
  return answers[0].reply;
}

std::string Text1(double v) {
  char buffer[24];
  return FormatFixed(v, 1, buffer);
}

TEST(SimKelvastD, ReadsWritesAndEchoes) {
  SimKelvastD d(FAMILY_TC_K);
  auto reply = Exchange(d, *CommandFrame::Read(EE_SENSOR_TYPE));
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], 0xC1 + EE_SENSOR_TYPE);
  EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw(), FAMILY_TC_K);
  EXPECT_EQ(reply[3], CommandFrame::Check(reply[0], reply[1], reply[2]));

  // A write is acknowledged under its own code and then read back, negative values included.
  reply = Exchange(d, *CommandFrame::Write(EE_THRESHOLD_MIN, g_valueCodec.Encode16(-1)));
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], CMD_EE_WRITE + EE_THRESHOLD_MIN);
  EXPECT_EQ(d.Word(EE_THRESHOLD_MIN), 14001);
  reply = Exchange(d, *CommandFrame::Read(EE_THRESHOLD_MIN));
  EXPECT_EQ(g_valueCodec.Decode16(ReplyFrame::FromBytes(reply.data()).Coded()), -1);

  reply = Exchange(d, *CommandFrame::Write(EE_SERIAL, g_valueCodec.Encode16(4000)));
  EXPECT_EQ(d.Word(EE_SERIAL), 4000);
  EXPECT_EQ(ReplyFrame::FromBytes(Exchange(d, *CommandFrame::Read(EE_SERIAL)).data()).Raw(), 4000);
}

// A board that does not store some words acknowledges their writes as usual and keeps them.
TEST(SimKelvastD, IgnoredWritesAreAcknowledgedAndNotStored) {
  SimKelvastD d;
  const uint16_t flags = d.Word(EE_FLAGS);
  d.IgnoreWrites({EE_FLAGS});
  auto reply = Exchange(d, *CommandFrame::Write(EE_FLAGS, g_valueCodec.Encode16(278)));
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], CMD_EE_WRITE + EE_FLAGS);
  EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw(), 278);
  EXPECT_EQ(d.Word(EE_FLAGS), flags);
  Exchange(d, *CommandFrame::Write(EE_SERIAL, g_valueCodec.Encode16(4000)));
  EXPECT_EQ(d.Word(EE_SERIAL), 4000);
  d.IgnoreWrites({});
  Exchange(d, *CommandFrame::Write(EE_FLAGS, g_valueCodec.Encode16(278)));
  EXPECT_EQ(d.Word(EE_FLAGS), 278);
}

// A frame as the bytes give it, with its check byte made to fit unless `check` is given.
CommandFrame Raw(uint8_t b0, uint8_t b1, uint8_t b2, int check = -1) {
  const uint8_t bytes[4] = {b0, b1, b2, static_cast<uint8_t>(check >= 0 ? check : (~(b0 + b1 + b2)) & 0x7F)};
  return CommandFrame::FromBytes(bytes);
}

// Frames that break the wire rules are rejected and logged; those with an unknown command or
// word are still echoed, the others not even that.
TEST(SimKelvastD, RejectsAndLogsFramesThatBreakTheWireRules) {
  SimKelvastD d;
  d.WireLog().ExpectViolations(true);
  const MemoryImage before = d.Memory();
  const struct {
    CommandFrame frame;
    bool echoed;
    const char* logged;
  } cases[] = {
      {Raw(CMD_EE_READ, 0, 59), true, "read of an unknown word"},
      {Raw(CMD_EE_READ, 0, 64), true, "read of an unknown word"},
      {Raw(0x86, 0, 0), true, "unknown command"},
      {Raw(CMD_EE_WRITE + 3, 0x01, 0x05), true, "write to an unknown word"},
      {Raw(CMD_EE_WRITE + 60, 0x1C, 0x20, 0x02), false, "wrong check byte"},
      // 20000 coded without a range check: bit 7 in the high group.
      {Raw(CMD_EE_WRITE + 0, 0x9C, 0x20), false, "bit 7 in a data byte"},
      {Raw(CMD_EE_WRITE + 0, 0x1C, 0xA0), false, "bit 7 in a data byte"},
  };
  for (const auto& c : cases) {
    d.WireLog().Clear();
    auto answers = Send(d, Bytes(c.frame));
    if (c.echoed) {
      ASSERT_EQ(answers.size(), 1u) << c.logged;
      EXPECT_TRUE(answers[0].reply.empty()) << c.logged;
    } else {
      EXPECT_TRUE(answers.empty()) << c.logged;
      d.ResetInput();  // the byte with bit 7 started a frame of its own
    }
    ASSERT_FALSE(d.WireLog().Entries().empty()) << c.logged;
    EXPECT_NE(d.WireLog().Entries()[0].find(c.logged), std::string::npos) << d.WireLog().Entries()[0];
  }
  EXPECT_EQ(d.Memory(), before);
  // A good frame after all that is taken and logs nothing.
  d.WireLog().Clear();
  EXPECT_EQ(Exchange(d, *CommandFrame::Read(EE_LOT)).size(), 4u);
  EXPECT_TRUE(d.WireLog().Entries().empty());
}

TEST(SimKelvastD, FindsFramesInAnyStream) {
  SimKelvastD d;
  d.WireLog().ExpectViolations(true);  // the stream holds broken frames on purpose
  // Garbage, a frame with a wrong check byte, a frame cut short by the next code byte, and then
  // two good frames, fed byte by byte.
  std::vector<uint8_t> stream = {0x00, 0x7F, 0x12, 0xC0, 0x00, 0x3A, 0x06, 0x81, 0x00,
                                 0xC0, 0x00, 0x3A, 0x05, 0x55, 0x84, 0x00, 0x00, 0x7B};
  std::vector<SimAnswer> answers;
  for (uint8_t b : stream) d.Feed(&b, 1, answers);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].echo, (std::vector<uint8_t>{0xC0, 0x00, 0x3A, 0x05}));
  EXPECT_EQ(answers[1].echo, (std::vector<uint8_t>{0x84, 0x00, 0x00, 0x7B}));
  // A frame split across two reads, after ResetInput drops a partial one.
  uint8_t half[] = {0xC0, 0x00};
  d.Feed(half, 2, answers);
  d.ResetInput();
  answers.clear();
  d.Feed(half, 2, answers);
  uint8_t rest[] = {0x3A, 0x05};
  d.Feed(rest, 2, answers);
  EXPECT_EQ(answers.size(), 1u);
}

TEST(SimKelvastD, DefaultBoardsAreConsistent) {
  for (int family : {FAMILY_RESISTIVE, FAMILY_TC_K, FAMILY_TC_J}) {
    MemoryImage m = SimKelvastD::DefaultMemory(family);
    EXPECT_EQ(m[EE_SENSOR_TYPE / 2], family);
    EXPECT_EQ(m[EE_CHECKSUM_ALL / 2], ChecksumAll(m)) << family;
    EXPECT_EQ(m[EE_CHECKSUM_CAL / 2], ChecksumCal(m, family)) << family;
    EXPECT_EQ(m[EE_DISPLAY_OFFSET / 2], EE_NO_DISPLAY_OFFSET);
    if (family == FAMILY_RESISTIVE) {
      EXPECT_TRUE(CalibrationLine::LineA(m).HasSpan());
      EXPECT_TRUE(CalibrationLine::LineB(m).HasSpan());
    } else {
      EXPECT_TRUE(CalibrationLine::LineC(m).HasSpan());
      EXPECT_TRUE(CalibrationLine::LineD(m).HasSpan());
      EXPECT_EQ(TwoPointGain(m[EE_CAL_10 / 2], m[EE_CAL_04 / 2], m[EE_CAL_14 / 2], m[EE_CAL_12 / 2]),
                m[EE_TC_GAIN / 2]);
    }
  }
}

// The counts the device reports read back, through the board's own lines and the terminal's
// conversions, as the temperature it is set to (truncated to one decimal, as shown).
TEST(SimKelvastD, ChannelCountsShowTheSetTemperature) {
  const struct {
    int family;
    double degrees;
  } cases[] = {{FAMILY_RESISTIVE, 21.5}, {FAMILY_RESISTIVE, -40.3}, {FAMILY_RESISTIVE, 0.0},
               {FAMILY_RESISTIVE, 305.7}, {FAMILY_RESISTIVE, 99.99}, {FAMILY_TC_K, 25.0},
               {FAMILY_TC_K, 500.0},     {FAMILY_TC_K, 1199.9},    {FAMILY_TC_K, 0.3},
               {FAMILY_TC_J, 21.5},      {FAMILY_TC_J, 760.0},     {FAMILY_TC_J, 849.9}};
  for (const auto& c : cases) {
    SimKelvastD d(c.family);
    d.SetTemperature(c.degrees);
    MemoryImage m = d.Memory();
    uint8_t mainChannel = c.family == FAMILY_RESISTIVE ? CMD_READ_CH1 : CMD_READ_CH2;
    auto reply = Exchange(d, *CommandFrame::Make(mainChannel, 0));
    ASSERT_EQ(reply.size(), 4u);
    ASSERT_EQ(reply[0], mainChannel);
    double count = ReplyFrame::FromBytes(reply.data()).Raw();
    double shown;
    if (c.family == FAMILY_RESISTIVE)
      shown = Pt100OhmToCelsius(CalibrationLine::LineA(m).Value(count), 1);
    else if (c.family == FAMILY_TC_K)
      shown = TcKMicrovoltToCelsius(CalibrationLine::LineC(m).Value(count), 1);
    else
      shown = TcJMicrovoltToCelsius(CalibrationLine::LineC(m).Value(count), 1);
    EXPECT_EQ(Text1(shown), Text1(std::trunc(c.degrees * 10 + std::copysign(1e-9, c.degrees)) / 10))
        << "family " << c.family << " at " << c.degrees;
  }
  // The other channel: the KTY input of a resistive board, the cold junction of a thermocouple.
  SimKelvastD r(FAMILY_RESISTIVE);
  r.SetAmbient(23.4);
  EXPECT_EQ(Text1(CalibrationLine::LineB(r.Memory()).Value(r.Channel2Count())), "23.4");
  SimKelvastD k(FAMILY_TC_K);
  k.SetAmbient(23.4);
  EXPECT_EQ(Text1(Pt100OhmToCelsius(CalibrationLine::LineD(k.Memory()).Value(k.Channel1Count()), 1)),
            "23.4");
}

TEST(SimKelvastD, IdentifyZeroAndStatus) {
  SimKelvastD d(FAMILY_TC_J);
  d.SetFirmware(23);
  auto reply = Exchange(d, *CommandFrame::Make(CMD_IDENTIFY, 0));
  EXPECT_EQ(reply[1], 23);
  EXPECT_EQ(reply[2], BOARD_KIND_THERMOCOUPLE);
  reply = Exchange(d, *CommandFrame::Make(CMD_READ_ZERO, 0));
  EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw(), d.Word(EE_CAL_20));  // 0 uV

  // Default thresholds 100 and 300 degC: alarm outside them.
  for (auto [degrees, alarm] : {std::pair{50.0, true}, {200.0, false}, {400.0, true}}) {
    d.SetTemperature(degrees);
    reply = Exchange(d, *CommandFrame::Make(CMD_READ_STATUS, 0));
    EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw() != 0, alarm) << degrees;
  }
  d.SetStatusOverride(0);
  d.SetTemperature(400.0);
  EXPECT_EQ(ReplyFrame::FromBytes(Exchange(d, *CommandFrame::Make(CMD_READ_STATUS, 0)).data()).Raw(), 0);

  SimKelvastD r(FAMILY_RESISTIVE);
  EXPECT_EQ(Exchange(r, *CommandFrame::Make(CMD_IDENTIFY, 0))[2], BOARD_KIND_RESISTIVE);
}

}  // namespace
