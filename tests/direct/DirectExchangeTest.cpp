#include "DirectExchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "CDirectLink.h"
#include "TestLines.h"
#include "protocol/SCommands.h"

using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class DirectExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.IsReady());
    link.SetPortName(direct_test::kComName);
    ASSERT_TRUE(link.Open(19200));
  }
  // The device answers nothing to the next `count` requests.
  void DropNext(int count) {
    sim::SimFaults f;
    f.dropFirst = line.Port().Requests() + count;
    line.Port().SetFaults(f);
  }

  direct_test::SimLine line;
  CDirectLink link;
};

TEST_F(DirectExchangeTest, WriteByteTriesAgainUntilTheDeviceAnswers) {
  DropNext(2);
  const auto start = Clock::now();
  EXPECT_TRUE(DirectWriteByte(link, SADDR_ACTION, 1));
  // Two silent tries (pause and time-out each), then the pause of the third.
  EXPECT_GE(MsSince(start), 2 * (100 + 250) + 100 - 30);
  EXPECT_EQ(line.Port().Requests(), 3);
  EXPECT_EQ(line.Device().Byte(SADDR_ACTION), 1);
}

TEST_F(DirectExchangeTest, WriteWordSendsHighAndLowAndNeedsBothReplies) {
  // Answers the device drops, and the requests a successful write then takes: a high byte
  // without a reply is sent again before its low byte goes out.
  const struct {
    int dropped;
    int requests;
  } cases[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}};
  uint16_t value = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped);
    const int before = line.Port().Requests();
    DropNext(c.dropped);
    EXPECT_TRUE(DirectWriteWord(link, SADDR_THRESHOLD_MAX, value));
    EXPECT_EQ(line.Port().Requests() - before, c.requests);
    EXPECT_EQ(line.Device().Word(SADDR_THRESHOLD_MAX), value);
    value = static_cast<uint16_t>(value * 3 + 0x101);
  }
}

TEST_F(DirectExchangeTest, SilentDeviceFailsAfterFiveTries) {
  sim::SimFaults silent;
  silent.silent = true;
  line.Port().SetFaults(silent);
  const struct {
    const char* what;
    std::function<bool()> exchange;
    int requests;
  } cases[] = {
      {"status", [&] { return DirectStatusExchange(link); }, 5},
      {"read", [&] { return DirectReadExchange(link, SADDR_SERIAL); }, 5},
      {"write byte", [&] { return DirectWriteByte(link, SADDR_HOLD, 1); }, 5},
      // No low byte goes out while its high byte has no reply.
      {"write word", [&] { return DirectWriteWord(link, SADDR_THRESHOLD_MIN, 7); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = line.Port().Requests();
    EXPECT_FALSE(c.exchange());
    EXPECT_EQ(line.Port().Requests() - before, c.requests);
  }
}

TEST_F(DirectExchangeTest, StatusAndReadLeaveTheReplyForTheDecoder) {
  line.Device().SetTemperature(150.0);  // above the default maximum: the alarm flag
  line.Device().SetWord(SADDR_LOT, 0x1234);
  DropNext(1);

  ASSERT_TRUE(DirectStatusExchange(link));
  EXPECT_EQ(line.Port().Requests(), 2);
  const auto& status = link.GetReceiveList();
  ASSERT_EQ(status.size(), 13u);
  EXPECT_EQ(status[9] << 8 | status[10], 1500);
  EXPECT_EQ(status[11], SFLAG_ALARM | SFLAG_RESISTIVE);

  ASSERT_TRUE(DirectReadExchange(link, SADDR_LOT));
  const auto& read = link.GetReceiveList();
  ASSERT_EQ(read.size(), 12u);
  EXPECT_EQ(read[9], 0x12);
  EXPECT_EQ(read[10], 0x34);
}

}  // namespace
