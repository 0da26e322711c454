// The device link end to end: CSerial and CDeviceLink against a simulated Kelvast(D) over a
// pseudo-terminal.
#include <gtest/gtest.h>

#include "LinkFixture.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 5s;

class DeviceLinkTest : public LinkFixture {
 protected:
  // One command in its own InsON/InsOFF bracket.
  bool Send(int command, uint16_t value, uint8_t offset = 0) {
    serial.InsON();
    const bool ok = link.SendCommand(command, target, value, offset);
    serial.InsOFF();
    return ok;
  }
  // Waits for the next reply and returns it.
  PostedReply Next() {
    const size_t n = ++m_seen;
    EXPECT_TRUE(target->WaitFor(n, kWait));
    const auto replies = target->Replies();
    return replies.size() >= n ? replies[n - 1] : PostedReply{0, 0, false, {}};
  }
  // A command that the device answers: its reply must be the next message, so nothing else was
  // posted in between.
  void ExpectNothingElseBefore() {
    port->SetFaults({});
    ASSERT_TRUE(Send(0x84, 0));
    EXPECT_EQ(Next().wParam, 0x84u);
    EXPECT_EQ(target->Replies().size(), m_seen);
  }

  size_t m_seen = 0;
};

TEST_F(DeviceLinkTest, ReadOfWord58ComesBackWhateverTheLineDoes) {
  struct Case {
    const char* name;
    sim::SimFaults faults;
  };
  sim::SimFaults chunked;
  chunked.chunkSize = 1;
  chunked.chunkGapMs = 5;
  sim::SimFaults garbageFirst;
  garbageFirst.garbageBeforeEcho = {0x11, 0xFB, 0x7F};
  sim::SimFaults garbageBetween;
  garbageBetween.garbageBeforeReply = {0x05, 0x7F, 0x00};
  sim::SimFaults slow;
  slow.replyDelayMs = 200;
  for (const Case& c : {Case{"clean", {}}, Case{"one byte per chunk", chunked},
                        Case{"garbage before the echo", garbageFirst},
                        Case{"garbage between echo and reply", garbageBetween},
                        Case{"late reply", slow}}) {
    SCOPED_TRACE(c.name);
    port->SetFaults(c.faults);
    ASSERT_TRUE(Send(0xC0, 58));
    const PostedReply reply = Next();
    EXPECT_EQ(reply.wParam, 0xC0u);
    ASSERT_TRUE(reply.hasBlock);
    EXPECT_EQ(reply.block[0], 0xFB);
    EXPECT_EQ(reply.block[1], 0x00);
    EXPECT_EQ(reply.block[2], 0x02);
  }
}

TEST_F(DeviceLinkTest, WriteOfWord2IsAcknowledged) {
  ASSERT_TRUE(Send(0xC1, 0x0105, 2));
  const PostedReply reply = Next();
  EXPECT_EQ(reply.wParam, 0xC1u);
  EXPECT_EQ(reply.block[0], 0xC3);
  EXPECT_EQ(device->Word(2), 133);
}

TEST_F(DeviceLinkTest, ABatchOfTwelveIsAnsweredInOrder) {
  const int commands[] = {0x81, 0x83, 0x81, 0xC0, 0x81, 0xC0, 0x81, 0xC0, 0x81, 0xC0, 0x82, 0x84};
  const uint16_t words[] = {0, 0, 0, 58, 0, 60, 0, 62, 0, 34, 0, 0};
  serial.InsON();
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(link.SendCommand(commands[i], target, words[i], 0));
  serial.InsOFF();
  for (int i = 0; i < 12; ++i) {
    const PostedReply reply = Next();
    EXPECT_EQ(reply.wParam, static_cast<uintptr_t>(commands[i])) << i;
    const uint8_t header = commands[i] == 0xC0 ? 0xC1 + words[i] : commands[i];
    EXPECT_EQ(reply.block[0], header) << i;
  }
}

TEST_F(DeviceLinkTest, AnUnansweredCommandFailsOnceAfterItsSends) {
  link.SetSendTimeout(100);
  sim::SimFaults silent;
  silent.silent = true;
  sim::SimFaults echoOnly;
  echoOnly.echoOnly = true;
  int requests = 0;
  for (const sim::SimFaults& f : {silent, echoOnly}) {
    port->SetFaults(f);
    ASSERT_TRUE(Send(0xC0, 58));
    const PostedReply reply = Next();
    EXPECT_EQ(reply.wParam, LINK_REPLY_FAILED);
    EXPECT_FALSE(reply.hasBlock);
    requests += 4;
    EXPECT_EQ(port->Requests(), requests);
    ExpectNothingElseBefore();
    ++requests;
  }
}

TEST_F(DeviceLinkTest, APartialReplyDoesNotSpoilTheNextCommand) {
  link.SetSendTimeout(100);
  link.SetSendsPerCommand(1);
  sim::SimFaults partial;
  partial.partialReply = 2;
  port->SetFaults(partial);
  ASSERT_TRUE(Send(0xC0, 58));
  EXPECT_EQ(Next().wParam, LINK_REPLY_FAILED);

  port->SetFaults({});
  link.SetSendsPerCommand(4);
  link.SetSendTimeout(3000);
  ASSERT_TRUE(Send(0xC0, 58));
  const PostedReply reply = Next();
  EXPECT_EQ(reply.wParam, 0xC0u);
  EXPECT_EQ(reply.block[0], 0xFB);
  EXPECT_EQ(reply.block[2], 0x02);
}

TEST_F(DeviceLinkTest, CancellingRightAfterACompleteReplyLeavesNothingBehind) {
  link.SetSendTimeout(100);
  ASSERT_TRUE(Send(0xC0, 58));
  ASSERT_TRUE(port->WaitForRequests(1, kWait));
  link.CancelPending();  // most likely inside the pause after the send
  sim::SimFaults silent;
  silent.silent = true;
  port->SetFaults(silent);
  ASSERT_TRUE(Send(0xC0, 60));

  // The read of 58 may have made it before the cancel; after that only the failure of 60.
  PostedReply reply = Next();
  if (reply.wParam == 0xC0) reply = Next();
  EXPECT_EQ(reply.wParam, LINK_REPLY_FAILED);
  ExpectNothingElseBefore();
}

// The answer to a cancelled command comes in while the cancel waits for it: it is taken up there,
// posted to no one, and the cancel returns with it, not at the command's 3 s time-out.
TEST_F(DeviceLinkTest, CancellingDuringACommandEndsWithItsAnswerAndPostsNothing) {
  sim::SimFaults slow;
  slow.answerDelayMs = 300;
  port->SetFaults(slow);
  ASSERT_TRUE(Send(0xC0, 58));
  ASSERT_TRUE(port->WaitForRequests(1, kWait));
  const auto asked = std::chrono::steady_clock::now();
  link.CancelPending();
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 2s);
  ExpectNothingElseBefore();
}

TEST_F(DeviceLinkTest, ARefusedCommandReachesNeitherDeviceNorWindow) {
  EXPECT_FALSE(Send(0x90, 0));
  ExpectNothingElseBefore();
  EXPECT_EQ(port->Requests(), 1);
}

}  // namespace
