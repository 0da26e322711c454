/*
 * Tests CDirectLink's request and reply exchange, first on a bare pseudo-terminal where the test
 * is the device, then against a simulator that answers and can be told to misbehave. A link needs
 * its port name and a successful Open; Send then puts a seven-byte frame on the line and sets the
 * reply length, and Receive gathers bytes into a list until that length, a time-out, an error or a
 * stop ends it. The echo of the request counts as part of the reply. The kill and acknowledge
 * events have names and can be held by others, so state may outlast one link.
 */
#include "CDirectLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "TestLines.h"
#include "protocol/SCommands.h"
#include "serial/SerialErrors.h"
#include "serial/SerialFaults.h"
#include "sync/NamedEvents.h"

using direct_test::kComName;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Built from a range so that zero bytes are kept; read as a C string, the status frame would end
// after its first two bytes.
std::string Text(std::initializer_list<uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The last byte brings the sum of the frame to 0 modulo 256: 0x53 + 0x06 + 0xA7 = 0x100.
const std::string kStatusFrame = Text({0x53, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA7});

// Returns a copy, so removing bytes from the link's list or starting another exchange does not
// alter it.
std::vector<uint8_t> Bytes(const CDirectLink& link) {
  return {link.GetReceiveList().begin(), link.GetReceiveList().end()};
}

class FaultsGuard {
 public:
  explicit FaultsGuard(plat::SerialFaults* f) { plat::SetSerialFaults(f); }
  ~FaultsGuard() { plat::SetSerialFaults(nullptr); }
};

// The frames on the line, with the test as the device.
class CDirectLinkFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.IsReady());
    link.SetPortName(kComName);
    ASSERT_TRUE(link.Open(19200));
  }

  direct_test::PtyLine line;
  CDirectLink link;
};

TEST_F(CDirectLinkFrameTest, SendWritesTheFrames) {
  EXPECT_EQ(line.Pty().SlaveBaud(), 19200u);
  struct Case {
    uint8_t command;
    uint16_t address;
    uint8_t value;
    std::string frame;
    // Includes the seven bytes of echo: a status reply is 7 + 6 = 13 bytes, a read 7 + 5 = 12 and
    // a write 7 + 7 = 14.
    size_t replyLength;
  } cases[] = {
      {SCMD_STATUS, 0, 0, kStatusFrame, 13},
      {SCMD_READ, 6, 0, Text({0x53, 0x01, 0x00, 0x06, 0x02, 0x00, 0xA4}), 12},
      {SCMD_WRITE, 13, 0x12, Text({0x53, 0x02, 0x00, 0x0D, 0x12, 0x00, 0x8C}), 14},
      {SCMD_WRITE, 13, 0x9E, Text({0x53, 0x02, 0x00, 0x0D, 0x9E, 0x00, 0x00}), 14},  // sum 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    ASSERT_EQ(c.frame.size(), 7u);
    ASSERT_TRUE(link.Send(c.command, c.address, c.value));
    // Also empties the line, so the next case starts reading at the beginning of its own frame.
    EXPECT_EQ(line.ReadSent(7), c.frame);
    EXPECT_EQ(link.GetExpectedLength(), c.replyLength);
  }
}

TEST_F(CDirectLinkFrameTest, SendRefusesOtherCommandsAndAClosedLink) {
  // A read goes first because its length of 12 differs from the 13 of a status request, so the
  // check below can tell that the refused command left it alone.
  ASSERT_TRUE(link.Send(SCMD_READ, 6, 0));
  EXPECT_EQ(line.ReadSent(7).size(), 7u);
  EXPECT_FALSE(link.Send(3, 6, 1));
  EXPECT_EQ(link.GetExpectedLength(), 12u);  // unchanged
  // Nothing of command 3 reached the line: the next bytes are the status frame.
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(line.ReadSent(7), kStatusFrame);

  link.Close();
  EXPECT_FALSE(link.Send(SCMD_STATUS, 0, 0));
  const auto start = Clock::now();
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveError);
  // Below the 250 ms wait that was asked for, so a closed link is refused before any waiting.
  EXPECT_LT(MsSince(start), 200);
}

TEST_F(CDirectLinkFrameTest, BytesBeyondTheReplyStayInTheList) {
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  ASSERT_EQ(line.ReadSent(7).size(), 7u);
  const std::string answer =
      kStatusFrame + Text({0x06, 0x00, 0x01, 0x02, 0x08, 0xEF}) + Text({0xEE, 0xED});
  // Sent in one write: 7 bytes of echo, 6 of reply and 2 surplus, 15 in all where 13 are expected.
  ASSERT_TRUE(line.Pty().Write(answer.data(), answer.size()));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  const std::vector<uint8_t> reply = Bytes(link);
  ASSERT_EQ(reply.size(), 15u);
  EXPECT_EQ(reply[9], 0x01);
  EXPECT_EQ(reply[10], 0x02);
  EXPECT_EQ(reply[11], 0x08);
  EXPECT_EQ(reply[14], 0xED);
  // Removing nine bytes, the echo and the first two of the reply, brings index 9 to the head.
  // Taking that one as well leaves 15 - 10 = 5.
  for (int i = 0; i < 9; ++i) link.RemoveHead();
  EXPECT_EQ(link.RemoveHead(), 0x01);
  EXPECT_EQ(link.GetReceiveCount(), 5u);
}

// Exchanges with the Kelvast(T) simulator.
class CDirectLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(line.IsReady());
    link.SetPortName(kComName);
  }
  // Kept out of SetUp because some tests must act before the first Open.
  void OpenLink() { ASSERT_TRUE(link.Open(19200)); }
  // Starts from default faults, so a call replaces the earlier set and does not add to it. Being a
  // plain function pointer, change accepts only lambdas without captures.
  void SetFaults(void (*change)(sim::SimFaults&)) {
    sim::SimFaults f;
    change(f);
    line.Port().SetFaults(f);
  }

  direct_test::SimLine line;
  CDirectLink link;
};

TEST_F(CDirectLinkTest, RepliesCompleteWithTheirLengths) {
  OpenLink();
  line.Device().SetTemperature(29.1);
  line.Device().SetWord(SADDR_SERIAL, 0x04D2);

  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  std::vector<uint8_t> reply = Bytes(link);
  ASSERT_EQ(reply.size(), 13u);
  // The temperature travels in tenths, high byte first: 29.1 becomes 291, which is 0x01 and 0x23.
  EXPECT_EQ(reply[9] << 8 | reply[10], 291);
  EXPECT_EQ(reply[11], line.Device().StatusFlags());

  ASSERT_TRUE(link.Send(SCMD_READ, SADDR_SERIAL, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  reply = Bytes(link);
  ASSERT_EQ(reply.size(), 12u);
  EXPECT_EQ(reply[9], 0x04);
  EXPECT_EQ(reply[10], 0xD2);

  ASSERT_TRUE(link.Send(SCMD_WRITE, SADDR_HOLD, 1));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  EXPECT_EQ(link.GetReceiveCount(), 14u);
  EXPECT_EQ(line.Device().Byte(SADDR_HOLD), 1);
  // One request per Send: the link repeated none of them on its own.
  EXPECT_EQ(line.Port().Requests(), 3);
}

TEST_F(CDirectLinkTest, IncompleteOrMissingRepliesTimeOut) {
  OpenLink();
  struct Case {
    const char* what;
    void (*faults)(sim::SimFaults&);
    // What is left in the list after the time-out: 7 bytes of echo plus 5 of the reply make 12.
    size_t received;
  } cases[] = {
      {"12 of 13 bytes, then silence", [](sim::SimFaults& f) { f.partialReply = 5; }, 12},
      {"an echo only", [](sim::SimFaults& f) { f.echoOnly = true; }, 7},
      {"silent line", [](sim::SimFaults& f) { f.silent = true; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFaults(c.faults);
    ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
    const auto start = Clock::now();
    EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveTimeout);
    const long long elapsed = MsSince(start);
    EXPECT_GE(elapsed, 240);
    EXPECT_LT(elapsed, 2000);
    // The counts fall from 12 to 7 to 0, so they hold only if a new Send starts with an empty
    // list.
    EXPECT_EQ(link.GetReceiveCount(), c.received);
  }
}

TEST_F(CDirectLinkTest, ReplyInTwoBurstsCompletesWithoutWaitingFurther) {
  OpenLink();
  SetFaults([](sim::SimFaults& f) { f.replyDelayMs = 150; });  // the echo, then the reply
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  const auto start = Clock::now();
  // A long wait per burst: a Receive that went on waiting after the second burst would show it.
  EXPECT_EQ(link.Receive(3000, 4), CDirectLink::kReceiveComplete);
  const long long elapsed = MsSince(start);
  // The reply is held back for 150 ms, so a quicker return would mean that the echo alone had been
  // taken for a complete answer.
  EXPECT_GE(elapsed, 140);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(link.GetReceiveCount(), 13u);
}

TEST_F(CDirectLinkTest, BudgetLimitsTheBursts) {
  OpenLink();
  // The reply in six bursts of one byte after the echo: four bursts of budget are not enough.
  SetFaults([](sim::SimFaults& f) {
    f.replyDelayMs = 60;
    f.chunkSize = 1;
    f.chunkGapMs = 60;
  });
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  // The echo and six single bytes make seven bursts. The 1000 ms wait is far longer than the 60 ms
  // gaps, so it is the budget of 4 that ends this Receive, while the 10 below is enough.
  EXPECT_EQ(link.Receive(1000, 4), CDirectLink::kReceiveError);
  EXPECT_LT(link.GetReceiveCount(), 13u);
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(1000, 10), CDirectLink::kReceiveComplete);
}

// Reports one framing error at the next look at the line.
struct OneLineError : plat::SerialFaults {
  std::atomic<bool> armed{true};
  uint32_t OnRead(int, uint32_t& lineErrors) override {
    // The exchange reads and clears the flag in one step, so only the first look reports the
    // error. The read itself still succeeds; the error goes out through the reference.
    if (armed.exchange(false)) lineErrors = plat::CE_FRAME;
    return 0;
  }
};

TEST_F(CDirectLinkTest, LineErrorEndsReceiveWithZeroAndIsCleared) {
  OpenLink();
  SetFaults([](sim::SimFaults& f) { f.silent = true; });
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  {
    // Installed after the Send, so the single error is still unspent when Receive first looks at
    // the line.
    OneLineError faults;
    FaultsGuard guard(&faults);
    const auto start = Clock::now();
    EXPECT_EQ(link.Receive(2000, 4), CDirectLink::kReceiveError);
    EXPECT_LT(MsSince(start), 1500);  // at once, not by the time-out
  }
  // Receive has already taken the error from the port; left there, it could end the next exchange
  // too.
  EXPECT_EQ(link.GetPort().TakeLineError(), 0u);

  line.Port().SetFaults({});
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
}

TEST_F(CDirectLinkTest, DeviceGoneEndsReceiveWithoutSpinning) {
  OpenLink();
  SetFaults([](sim::SimFaults& f) { f.silent = true; });
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  // Makes sure that the frame has reached the simulator, so the device disappears during the
  // exchange and not before it.
  ASSERT_TRUE(line.Port().WaitForRequests(1, 2s));
  line.Port().Disconnect();
  const auto start = Clock::now();
  const int result = link.Receive(250, 4);
  // Whether the loss shows as an error or as a time-out is left open; what counts is that Receive
  // ends soon and does not claim a reply.
  EXPECT_NE(result, CDirectLink::kReceiveComplete);
  EXPECT_LT(MsSince(start), 2000);
}

TEST_F(CDirectLinkTest, CloseFromAnotherThreadStopsReceive) {
  OpenLink();
  SetFaults([](sim::SimFaults& f) { f.silent = true; });
  int result = -1;
  long long elapsed = -1;
  // The thread writes result and elapsed without a lock, so they may be read only after join.
  std::thread receiver([&] {
    if (!link.Send(SCMD_STATUS, 0, 0)) return;
    const auto start = Clock::now();
    result = link.Receive(10000, 4);
    elapsed = MsSince(start);
  });
  // The frame is on the line, so the Receive is starting or waiting now; Close gives it a second.
  ASSERT_TRUE(line.Port().WaitForRequests(1, 2s));
  link.Close();
  receiver.join();
  EXPECT_EQ(result, CDirectLink::kReceiveStopped);
  // Well under the 10 s that Receive may wait, so it was Close that ended it.
  EXPECT_LT(elapsed, 5000);
  EXPECT_FALSE(link.GetPort().IsOpen());
}

// Lets the presence check open the port and fails the open that follows.
struct FailSecondOpen : plat::SerialFaults {
  std::atomic<int> opens{0};
  uint32_t OnOpen(int, const std::string&) override {
    // Only the second call fails; the count is not reset, so a later open with the same object
    // would succeed.
    return ++opens == 2 ? plat::ERROR_GEN_FAILURE : 0;
  }
};

TEST_F(CDirectLinkTest, EveryOpenStartsWithClearEvents) {
  {
    // A failed open keeps neither event alive.
    FailSecondOpen faults;
    FaultsGuard guard(&faults);
    CDirectLink failing;
    failing.SetPortName(kComName);
    EXPECT_FALSE(failing.Open(19200));
    EXPECT_FALSE(failing.GetPort().IsOpen());
    // Checked while the failed link still exists, because its destruction could release the events
    // and hide that Open had kept them. The fixture's own link has not been opened yet.
    EXPECT_FALSE(plat::NamedEvents::Exists(CDirectLink::kKillEventName));
    EXPECT_FALSE(plat::NamedEvents::Exists(CDirectLink::kAckEventName));
  }

  // Another holder of the name left the kill event set: this link's Open clears it.
  std::shared_ptr<plat::Event> stray =
      plat::NamedEvents::Create(CDirectLink::kKillEventName, true, true);
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  // A kill event still set from before would stop this Receive instead of letting it complete.
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);

  // Close sets the kill event and the stray holder keeps it alive: the next Open clears it again.
  link.Close();
  EXPECT_TRUE(stray->IsSet());
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
}

TEST_F(CDirectLinkTest, ASendOnAPortThatHungUpTellsOfTheHangUp) {
  OpenLink();
  ASSERT_TRUE(link.Send(SCMD_STATUS, 0, 0));
  ASSERT_EQ(link.Receive(250, 4), CDirectLink::kReceiveComplete);
  EXPECT_FALSE(link.HasHungUp());
  line.Port().Stop();  // the adapter pulled out
  // After Stop the failure is noticed by Send itself, with no Receive in between; the second Send
  // checks that the hang-up stays on record.
  EXPECT_FALSE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_TRUE(link.HasHungUp());
  EXPECT_FALSE(link.Send(SCMD_STATUS, 0, 0));
  EXPECT_TRUE(link.HasHungUp());
}

TEST_F(CDirectLinkTest, OpenRefusesAnOpenLinkAndAMissingPort) {
  OpenLink();
  EXPECT_FALSE(link.Open(19200));
  // The refused second Open must not close the port that the first one opened.
  EXPECT_TRUE(link.GetPort().IsOpen());
  link.Close();
  link.SetPortName("COM9");
  EXPECT_FALSE(link.Open(19200));
  link.SetPortName(kComName);
  // Neither refusal leaves the link unusable: with a valid name it opens again.
  OpenLink();
}

}  // namespace
