#include "DirectExchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

#include "CDirectLink.h"
#include "ScriptedPeer.h"
#include "protocol/SCommands.h"

using direct_test::Frame;
using direct_test::ScriptedPeer;
using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Frame WriteFrame(uint16_t address, uint8_t value) {
  Frame f = {0x53, SCMD_WRITE, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
             value, 0, 0};
  unsigned sum = 0;
  for (int i = 0; i < 6; ++i) sum += f[i];
  f[6] = static_cast<uint8_t>(-sum);
  return f;
}

class DirectExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.IsReady());
    link.SetPortName(ScriptedPeer::kComName);
    ASSERT_TRUE(link.Open(19200));
  }

  ScriptedPeer device;
  CDirectLink link;
};

TEST_F(DirectExchangeTest, WriteByteTriesAgainUntilTheDeviceAnswers) {
  device.SetShaper(ScriptedPeer::DropFirst(2));
  const auto start = Clock::now();
  EXPECT_TRUE(DirectWriteByte(link, SADDR_ACTION, 1));
  // Two silent tries (pause and time-out each), then the pause of the third.
  EXPECT_GE(MsSince(start), 2 * (100 + 250) + 100 - 30);
  const std::vector<Frame> frames = device.Frames();
  EXPECT_EQ(frames, std::vector<Frame>(3, WriteFrame(SADDR_ACTION, 1)));
  EXPECT_EQ(device.Byte(SADDR_ACTION), 1);
}

TEST_F(DirectExchangeTest, WriteWordSendsHighThenLowAndCountsTheLowReply) {
  // How many answers the device drops, and the frames a successful write then takes.
  const struct {
    size_t dropped;
    size_t frames;
  } cases[] = {{0, 2}, {1, 2}, {2, 4}, {3, 4}};
  const Frame high = WriteFrame(SADDR_THRESHOLD_MAX, 0x01);
  const Frame low = WriteFrame(SADDR_THRESHOLD_MAX + 1, 0x2C);
  size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dropped);
    device.SetByte(SADDR_THRESHOLD_MAX, 0);
    device.SetByte(SADDR_THRESHOLD_MAX + 1, 0);
    device.SetShaper([c, before](size_t index, const Frame&, const std::vector<uint8_t>& a) {
      return index - before < c.dropped ? std::vector<direct_test::Burst>{}
                                        : std::vector<direct_test::Burst>{{0, a}};
    });
    EXPECT_TRUE(DirectWriteWord(link, SADDR_THRESHOLD_MAX, 300));
    const std::vector<Frame> frames = device.Frames();
    ASSERT_EQ(frames.size() - before, c.frames);
    for (size_t i = before; i < frames.size(); ++i)
      EXPECT_EQ(frames[i], (i - before) % 2 == 0 ? high : low) << "frame " << i;
    EXPECT_EQ(device.Byte(SADDR_THRESHOLD_MAX), 0x01);
    EXPECT_EQ(device.Byte(SADDR_THRESHOLD_MAX + 1), 0x2C);
    before = frames.size();
  }
}

TEST_F(DirectExchangeTest, SilentDeviceFailsAfterFiveTries) {
  device.SetShaper(ScriptedPeer::Silent());
  const struct {
    const char* what;
    std::function<bool()> exchange;
    size_t frames;
  } cases[] = {
      {"status", [&] { return DirectStatusExchange(link); }, 5},
      {"read", [&] { return DirectReadExchange(link, SADDR_SERIAL); }, 5},
      {"write byte", [&] { return DirectWriteByte(link, SADDR_HOLD, 1); }, 5},
      {"write word", [&] { return DirectWriteWord(link, SADDR_THRESHOLD_MIN, 7); }, 10},
  };
  size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.exchange());
    const size_t now = device.Frames().size();
    EXPECT_EQ(now - before, c.frames);
    before = now;
  }
}

TEST_F(DirectExchangeTest, StatusAndReadLeaveTheReplyForTheDecoder) {
  device.SetStatus(0x0123, SFLAG_ALARM | SFLAG_RESISTIVE);
  device.SetByte(SADDR_SERIAL, 0x04);
  device.SetByte(SADDR_SERIAL + 1, 0xD2);
  device.SetShaper(ScriptedPeer::DropFirst(1));

  ASSERT_TRUE(DirectStatusExchange(link));
  EXPECT_EQ(device.Frames().size(), 2u);
  const auto& status = link.GetReceiveList();
  ASSERT_EQ(status.size(), 13u);
  EXPECT_EQ(status[9], 0x01);
  EXPECT_EQ(status[10], 0x23);
  EXPECT_EQ(status[11], SFLAG_ALARM | SFLAG_RESISTIVE);

  ASSERT_TRUE(DirectReadExchange(link, SADDR_SERIAL));
  const auto& read = link.GetReceiveList();
  ASSERT_EQ(read.size(), 12u);
  EXPECT_EQ(read[9], 0x04);
  EXPECT_EQ(read[10], 0xD2);
}

}  // namespace
