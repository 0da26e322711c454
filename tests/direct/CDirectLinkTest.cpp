#include "CDirectLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "ScriptedPeer.h"
#include "protocol/SCommands.h"
#include "serial/SerialFaults.h"
#include "sync/NamedEvents.h"

using direct_test::Frame;
using direct_test::ScriptedPeer;
using Clock = std::chrono::steady_clock;

namespace {

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<uint8_t> Bytes(const CDirectLink& link) {
  return {link.GetReceiveList().begin(), link.GetReceiveList().end()};
}

class FaultsGuard {
 public:
  explicit FaultsGuard(plat::SerialFaults* f) { plat::SetSerialFaults(f); }
  ~FaultsGuard() { plat::SetSerialFaults(nullptr); }
};

class CDirectLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.IsReady());
    link.SetPortName(ScriptedPeer::kComName);
  }
  void OpenLink() { ASSERT_TRUE(link.Open(19200)); }

  ScriptedPeer device;
  CDirectLink link;
};

TEST_F(CDirectLinkTest, FramesOnTheLineAndCompleteReplies) {
  OpenLink();
  EXPECT_EQ(device.Pty().SlaveBaud(), 19200u);
  device.SetStatus(0x0123, 0x48);
  device.SetByte(6, 0x02);
  device.SetByte(7, 0x58);

  struct Case {
    uint8_t command;
    uint16_t address;
    uint8_t value;
    Frame frame;
    size_t replyLength;
  } cases[] = {
      {SCMD_STATUS, 0, 0, {0x53, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA7}, 13},
      {SCMD_READ, 6, 0, {0x53, 0x01, 0x00, 0x06, 0x02, 0x00, 0xA4}, 12},
      {SCMD_WRITE, 13, 0x12, {0x53, 0x02, 0x00, 0x0D, 0x12, 0x00, 0x8C}, 14},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    ASSERT_TRUE(link.Send(c.command, c.address, c.value));
    ++sent;
    ASSERT_TRUE(device.WaitForFrames(sent, 2000));
    EXPECT_EQ(device.Frames().back(), c.frame);
    EXPECT_EQ(link.GetExpectedLength(), c.replyLength);
    EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
    EXPECT_EQ(link.GetReceiveCount(), c.replyLength);
  }
  EXPECT_EQ(device.Byte(13), 0x12);

  // The read reply in arrival order: echo, two bytes, the data at offsets 9 and 10.
  ASSERT_TRUE(link.Send(SCMD_READ, 6, 0));
  ASSERT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  const std::vector<uint8_t> reply = Bytes(link);
  EXPECT_EQ(std::vector<uint8_t>(reply.begin(), reply.begin() + 7),
            std::vector<uint8_t>(cases[1].frame.begin(), cases[1].frame.end()));
  EXPECT_EQ(reply[9], 0x02);
  EXPECT_EQ(reply[10], 0x58);
  for (int i = 0; i < 9; ++i) link.RemoveHead();
  EXPECT_EQ(link.RemoveHead(), 0x02);
  EXPECT_EQ(link.GetReceiveCount(), 2u);
}

TEST_F(CDirectLinkTest, SendRefusesOtherCommandsAndAClosedLink) {
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_READ, 6, 0));
  ASSERT_TRUE(device.WaitForFrames(1, 2000));
  EXPECT_FALSE(link.Send(3, 6, 1));
  EXPECT_EQ(link.GetExpectedLength(), 12u);  // unchanged
  // Nothing of command 3 reached the line: the next frame the device sees is whole and next.
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  ASSERT_TRUE(device.WaitForFrames(2, 2000));
  const std::vector<Frame> frames = device.Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1][1], SCMD_STATUS);

  link.Close();
  EXPECT_FALSE(link.Send(SCMD_STATUS, 0, 0));
  const auto start = Clock::now();
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveError);
  EXPECT_LT(MsSince(start), 200);
}

TEST_F(CDirectLinkTest, IncompleteOrMissingRepliesTimeOut) {
  OpenLink();
  struct Case {
    const char* what;
    ScriptedPeer::Shaper shaper;
    size_t received;
  } cases[] = {
      {"12 of 13 bytes, then silence", ScriptedPeer::Truncate(12), 12},
      {"silent line", ScriptedPeer::Silent(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.SetShaper(c.shaper);
    ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
    const auto start = Clock::now();
    EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveTimeout);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 240);
    EXPECT_LT(elapsed, 2000);
    EXPECT_EQ(link.GetReceiveCount(), c.received);
  }
}

TEST_F(CDirectLinkTest, ReplyInTwoBurstsCompletesWithoutWaitingFurther) {
  OpenLink();
  device.SetShaper(ScriptedPeer::Split(7, 150));
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  const auto start = Clock::now();
  // A long wait per burst: a Receive that went on waiting after the second burst would show it.
  EXPECT_EQ(link.Receive(3000, 4), CDirectLink::kReceiveComplete);
  const long long elapsed = MsSince(start);
  EXPECT_GE(elapsed, 140);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(link.GetReceiveCount(), 13u);
}

TEST_F(CDirectLinkTest, BytesBeyondTheReplyStayInTheList) {
  OpenLink();
  device.SetStatus(0x0102, 0x08);
  device.SetShaper(ScriptedPeer::Append({0xEE, 0xEF}));
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  const std::vector<uint8_t> reply = Bytes(link);
  ASSERT_EQ(reply.size(), 15u);
  EXPECT_EQ(reply[9], 0x01);
  EXPECT_EQ(reply[10], 0x02);
  EXPECT_EQ(reply[11], 0x08);
  EXPECT_EQ(reply[14], 0xEF);
}

// Reports one framing error at the next look at the line.
struct OneLineError : plat::SerialFaults {
  std::atomic<bool> armed{true};
  uint32_t OnRead(int, uint32_t& lineErrors) override {
    if (armed.exchange(false)) lineErrors = plat::CE_FRAME;
    return 0;
  }
};

TEST_F(CDirectLinkTest, LineErrorEndsReceiveWithZeroAndIsCleared) {
  OpenLink();
  device.SetShaper(ScriptedPeer::Silent());
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  {
    OneLineError faults;
    FaultsGuard guard(&faults);
    const auto start = Clock::now();
    EXPECT_EQ(link.Receive(2000, 4), CDirectLink::kReceiveError);
    EXPECT_LT(MsSince(start), 1500);  // at once, not by the time-out
  }
  EXPECT_EQ(link.GetPort().TakeLineError(), 0u);

  device.SetShaper(nullptr);
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
}

TEST_F(CDirectLinkTest, CloseFromAnotherThreadStopsReceive) {
  OpenLink();
  device.SetShaper(ScriptedPeer::Silent());
  int result = -1;
  long long elapsed = -1;
  std::thread receiver([&] {
    if (!link.Send(SCMD_STATUS, 0, 0)) return;
    const auto start = Clock::now();
    result = link.Receive(10000, 4);
    elapsed = MsSince(start);
  });
  ASSERT_TRUE(device.WaitForFrames(1, 2000));  // the Receive is starting or waiting now
  link.Close();
  receiver.join();
  EXPECT_EQ(result, CDirectLink::kReceiveStopped);
  EXPECT_LT(elapsed, 5000);
  EXPECT_FALSE(link.GetPort().IsOpen());
}

// Lets the presence check open the port and fails the open that follows.
struct FailSecondOpen : plat::SerialFaults {
  std::atomic<int> opens{0};
  uint32_t OnOpen(int, const std::string&) override {
    return ++opens == 2 ? plat::ERROR_GEN_FAILURE : 0;
  }
};

TEST_F(CDirectLinkTest, EveryOpenStartsWithClearEvents) {
  {
    // A failed open keeps neither event alive.
    FailSecondOpen faults;
    FaultsGuard guard(&faults);
    CDirectLink failing;
    failing.SetPortName(ScriptedPeer::kComName);
    EXPECT_FALSE(failing.Open(19200));
    EXPECT_FALSE(failing.GetPort().IsOpen());
    EXPECT_FALSE(plat::NamedEvents::Exists(CDirectLink::kKillEventName));
    EXPECT_FALSE(plat::NamedEvents::Exists(CDirectLink::kAckEventName));
  }

  // Another holder left the kill event set: this link's Open clears it.
  std::shared_ptr<plat::Event> stray =
      plat::NamedEvents::Create(CDirectLink::kKillEventName, true, true);
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);

  // Close sets the kill event, and the stray holder keeps it alive: the next Open clears it again.
  link.Close();
  EXPECT_TRUE(stray->IsSet());
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
}

TEST_F(CDirectLinkTest, OpenRefusesAnOpenLinkAndAMissingPort) {
  OpenLink();
  EXPECT_FALSE(link.Open(19200));
  EXPECT_TRUE(link.GetPort().IsOpen());
  link.Close();
  link.SetPortName("COM9");
  EXPECT_FALSE(link.Open(19200));
  link.SetPortName(ScriptedPeer::kComName);
  OpenLink();
}

}  // namespace
