// The simulated Kelvast(D) as a byte-in, bytes-out machine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "protocol/ReplyFrame.h"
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

TEST(SimKelvastD, ReadsWritesAndEchoes) {
  SimKelvastD d(FAMILY_TC_K);
  auto reply = Exchange(d, *CommandFrame::Read(EE_SENSOR_TYPE));
  ASSERT_EQ(reply.size(), 4u);
  EXPECT_EQ(reply[0], 0xC1 + EE_SENSOR_TYPE);
  EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw(), FAMILY_TC_K);
  EXPECT_EQ(reply[3], 0x03);  // 0xFB + 0x00 + 0x01 is 0xFC: its low 7 bits 0x7C, inverted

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

// The checksums the default boards store, summed by hand over their words: word 34 over every
// other word, word 36 over the family's calibration words with lot 12 and serial 165, in 14 bits.
TEST(SimKelvastD, DefaultBoardsAreConsistent) {
  const struct {
    int family;
    uint16_t checksumAll, checksumCal;
  } cases[] = {{FAMILY_RESISTIVE, 13283, 1697}, {FAMILY_TC_K, 2351, 14310}, {FAMILY_TC_J, 10213, 9927}};
  for (const auto& c : cases) {
    MemoryImage m = SimKelvastD::DefaultMemory(c.family);
    EXPECT_EQ(m[EE_SENSOR_TYPE / 2], c.family);
    EXPECT_EQ(m[EE_CHECKSUM_ALL / 2], c.checksumAll) << c.family;
    EXPECT_EQ(m[EE_CHECKSUM_CAL / 2], c.checksumCal) << c.family;
    EXPECT_EQ(m[EE_DISPLAY_OFFSET / 2], EE_NO_DISPLAY_OFFSET);
    if (c.family == FAMILY_RESISTIVE) {
      EXPECT_TRUE(CalibrationLine::LineA(m).HasSpan());
      EXPECT_TRUE(CalibrationLine::LineB(m).HasSpan());
    } else {
      EXPECT_TRUE(CalibrationLine::LineC(m).HasSpan());
      EXPECT_TRUE(CalibrationLine::LineD(m).HasSpan());
      // The gain of the stored points: (12000 - 2000) / (3350 - 2000) x 27.
      EXPECT_EQ(m[EE_TC_GAIN / 2], 200);
    }
  }
}

// The counts the device reports at the temperature it is set to, worked out by hand from the
// reference curves (IEC 60751 Pt100; NIST ITS-90 types K and J) on the default boards' lines:
// resistive line A 100 ohm at count 3000 and 0.01 ohm a count, thermocouple line C 0 uV at count
// 1200 and 4 uV (type K) or 5 uV (type J) a count. Each reads back as the set temperature cut to
// one decimal, as the terminal shows it: 3840 is 108.40 ohm, 21.56 degC; 1415 is 84.15 ohm,
// -40.31 degC; 6362 is 20648 uV, 500.04 degC; 9785 is 42925 uV, 760.07 degC.
TEST(SimKelvastD, ChannelCountsShowTheSetTemperature) {
  const struct {
    int family;
    double degrees;
    uint16_t count;
  } cases[] = {{FAMILY_RESISTIVE, 21.5, 3840},  {FAMILY_RESISTIVE, -40.3, 1415}, {FAMILY_RESISTIVE, 0.0, 3002},
               {FAMILY_RESISTIVE, 305.7, 14410}, {FAMILY_RESISTIVE, 99.99, 6850}, {FAMILY_TC_K, 25.0, 1451},
               {FAMILY_TC_K, 500.0, 6362},      {FAMILY_TC_K, 1199.9, 13409},   {FAMILY_TC_K, 0.3, 1203},
               {FAMILY_TC_J, 21.5, 1420},       {FAMILY_TC_J, 760.0, 9785},     {FAMILY_TC_J, 849.9, 10942}};
  for (const auto& c : cases) {
    SimKelvastD d(c.family);
    d.SetTemperature(c.degrees);
    uint8_t mainChannel = c.family == FAMILY_RESISTIVE ? CMD_READ_CH1 : CMD_READ_CH2;
    auto reply = Exchange(d, *CommandFrame::Make(mainChannel, 0));
    ASSERT_EQ(reply.size(), 4u);
    ASSERT_EQ(reply[0], mainChannel);
    EXPECT_EQ(ReplyFrame::FromBytes(reply.data()).Raw(), c.count) << "family " << c.family << " at " << c.degrees;
  }
  // The other channel: the KTY input of a resistive board (line B: -10.0 degC at count 3000,
  // 0.01 degC a count), the cold junction of a thermocouple board (line D: 100 ohm at count 2000,
  // 138.51 ohm at 12000). At 23.4 degC: 6345 is 23.45 degC; 4372 is 109.13 ohm, 23.45 degC.
  SimKelvastD r(FAMILY_RESISTIVE);
  r.SetAmbient(23.4);
  EXPECT_EQ(r.Channel2Count(), 6345);
  SimKelvastD k(FAMILY_TC_K);
  k.SetAmbient(23.4);
  EXPECT_EQ(k.Channel1Count(), 4372);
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
