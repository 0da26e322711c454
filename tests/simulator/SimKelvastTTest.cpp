// The simulated Kelvast(T) as a byte-in, bytes-out machine.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "protocol/SCommands.h"
#include "protocol/SFrame.h"
#include "protocol/SReply.h"
#include "simulator/SimKelvastT.h"

namespace {

using sim::SimAnswer;
using sim::SimKelvastT;

// Sends one frame; returns echo and reply as one stream, as the line carries them.
SReply Exchange(SimKelvastT& t, const SFrame& f) {
  std::vector<SimAnswer> answers;
  t.Feed(f.bytes.data(), f.bytes.size(), answers);
  EXPECT_EQ(answers.size(), 1u);
  SReply r;
  if (answers.empty()) return r;
  r.bytes = answers[0].echo;
  r.bytes.insert(r.bytes.end(), answers[0].reply.begin(), answers[0].reply.end());
  return r;
}

uint8_t Sum(const std::vector<uint8_t>& v, size_t from) {
  return static_cast<uint8_t>(std::accumulate(v.begin() + long(from), v.end(), 0u));
}

TEST(SimKelvastT, RepliesHaveTheirFixedLengths) {
  SimKelvastT t;
  for (SFrame f : {SFrame::Status(), *SFrame::Read(6, 2), *SFrame::Read(40, 6), *SFrame::Read(1, 5),
                   *SFrame::Write(3, 1), *SFrame::Make(SCMD_CAL_POINT_1, 0, 0, 0, 0),
                   *SFrame::Make(SCMD_WRITE_TWO, 1, 2, 0, 0), *SFrame::Make(SCMD_BOOT_MODE, 0, 0, 0, 0)}) {
    SReply r = Exchange(t, f);
    EXPECT_TRUE(r.IsCompleteFor(f)) << int(f.Command());
    EXPECT_EQ(r.bytes.size(), f.ReplyLength()) << int(f.Command());
    EXPECT_EQ(Sum(r.bytes, 7), 0) << int(f.Command());  // the closing byte balances the reply
  }
  EXPECT_TRUE(t.WireLog().Entries().empty());
}

// A frame as the bytes give it, with the checksum made to fit unless `sum` is given.
SFrame Raw(std::vector<uint8_t> six, int sum = -1) {
  unsigned total = std::accumulate(six.begin(), six.end(), 0u);
  six.push_back(static_cast<uint8_t>(sum >= 0 ? sum : (256 - total % 256) % 256));
  return SFrame::FromBytes(six.data());
}

// Frames that break the wire rules are rejected and logged; a good checksum still gets its echo.
TEST(SimKelvastT, RejectsAndLogsFramesThatBreakTheWireRules) {
  SimKelvastT t;
  t.WireLog().ExpectViolations(true);
  const SimKelvastT::ByteMap before = t.Map();
  const struct {
    SFrame frame;
    size_t answers;
    const char* logged;
  } cases[] = {
      {Raw({0x53, 3, 0, 0, 0, 0}), 1, "unknown command"},
      {Raw({0x53, 2, 0x01, 0x03, 7, 0}), 1, "write outside the map"},
      {Raw({0x53, 1, 0x00, 0xFF, 2, 0}), 1, "read outside the map"},
      {Raw({0x53, 2, 0x00, 0x03, 7, 0}, 0x12), 0, "wrong checksum"},
  };
  for (const auto& c : cases) {
    t.WireLog().Clear();
    std::vector<SimAnswer> answers;
    t.Feed(c.frame.bytes.data(), c.frame.bytes.size(), answers);
    ASSERT_EQ(answers.size(), c.answers) << c.logged;
    if (!answers.empty()) {
      EXPECT_TRUE(answers[0].reply.empty()) << c.logged;
    }
    ASSERT_FALSE(t.WireLog().Entries().empty()) << c.logged;
    EXPECT_NE(t.WireLog().Entries()[0].find(c.logged), std::string::npos) << t.WireLog().Entries()[0];
  }
  EXPECT_EQ(t.Map(), before);
}

TEST(SimKelvastT, StatusValueAndFlags) {
  SimKelvastT t(true);  // Pt100: tenths of a degree, set points 20.0 to 100.0
  t.SetTemperature(-12.3);
  SReply r = Exchange(t, SFrame::Status());
  EXPECT_EQ(r.StatusValue(), 0xFF85);  // -123
  EXPECT_EQ(r.StatusFlags(), SFLAG_RESISTIVE | SFLAG_ALARM);

  t.SetTemperature(25.3);
  t.SetByte(SADDR_ACTION, 1);
  t.SetByte(SADDR_EMERGENCY, 1);
  t.SetByte(SADDR_HOLD, 1);
  t.SetByte(SADDR_OUTPUT_TYPE, 1);
  r = Exchange(t, SFrame::Status());
  EXPECT_EQ(r.StatusValue(), 253);
  EXPECT_EQ(r.StatusFlags(), SFLAG_ACTION | SFLAG_EMERGENCY | SFLAG_HOLD | SFLAG_RESISTIVE | SFLAG_OUTPUT);

  SimKelvastT k(false);  // thermocouple: whole degrees, set points 50 to 300
  k.SetTemperature(1000.4);
  r = Exchange(k, SFrame::Status());
  EXPECT_EQ(r.StatusValue(), 1000);
  EXPECT_EQ(r.StatusFlags(), SFLAG_ALARM);
}

TEST(SimKelvastT, WritesChangeTheMapAndReadsReturnIt) {
  SimKelvastT t;
  Exchange(t, *SFrame::Write(SADDR_THRESHOLD_MAX, 0x13));
  Exchange(t, *SFrame::Write(SADDR_THRESHOLD_MAX + 1, 0x88));
  SReply r = Exchange(t, *SFrame::Read(SADDR_THRESHOLD_MAX, 2));
  EXPECT_EQ(r.DataWord(0), 5000);
  EXPECT_EQ(t.Word(SADDR_THRESHOLD_MAX), 5000);

  r = Exchange(t, *SFrame::Read(SADDR_SERIAL, 4));
  EXPECT_EQ(r.DataWord(0), 165);
  EXPECT_EQ(r.DataWord(2), 12);
  r = Exchange(t, *SFrame::Read(SADDR_FIRMWARE, 2));
  EXPECT_EQ(r.DataByte(0), 23);

  // A read past the end of the map breaks the wire rules: echoed, logged, and no fault.
  t.WireLog().ExpectViolations(true);
  r = Exchange(t, *SFrame::Read(0xFFFE, 4));
  EXPECT_EQ(r.bytes.size(), 7u);
  EXPECT_EQ(t.WireLog().Entries().size(), 1u);
  t.WireLog().ExpectViolations(false);

  // 187 at address 0 restores the defaults.
  Exchange(t, *SFrame::Write(SADDR_RESTORE, SRESTORE_DEFAULTS));
  EXPECT_EQ(t.Map(), SimKelvastT::DefaultMap(true));
}

// A device that does not store some addresses answers their writes as usual and keeps them.
TEST(SimKelvastT, IgnoredWritesAreAnsweredAndNotStored) {
  SimKelvastT t;
  t.IgnoreWrites({SADDR_THRESHOLD_MAX + 1});
  const SReply high = Exchange(t, *SFrame::Write(SADDR_THRESHOLD_MAX, 0x01));
  const SReply low = Exchange(t, *SFrame::Write(SADDR_THRESHOLD_MAX + 1, 0x2C));
  EXPECT_EQ(low.bytes.size(), high.bytes.size());
  EXPECT_EQ(t.Word(SADDR_THRESHOLD_MAX), 0x01E8);  // the new high byte, the old low one (1000)
}

TEST(SimKelvastT, ResynchronisesOnBrokenFrames) {
  SimKelvastT t;
  t.WireLog().ExpectViolations(true);  // the stream holds a broken frame on purpose
  SFrame status = SFrame::Status();
  // Garbage holding 'S', a frame with a wrong checksum, then a good frame, byte by byte.
  std::vector<uint8_t> stream = {0x00, 0x53, 0x99, 0x53, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA6};
  stream.insert(stream.end(), status.bytes.begin(), status.bytes.end());
  std::vector<SimAnswer> answers;
  for (uint8_t b : stream) t.Feed(&b, 1, answers);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].echo, std::vector<uint8_t>(status.bytes.begin(), status.bytes.end()));
}

}  // namespace
