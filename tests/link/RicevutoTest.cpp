// The reply collector, fed by hand with exactly the chunks a test wants. The link is held
// (InsON) so the commands stay queued and the test plays the link's part: chunks with one state
// per message, then the final call.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LinkFixture.h"
#include "Ricevuto.h"

using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<uint8_t>;
using Chunks = std::vector<Bytes>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Chunks OneBytePerChunk(const Bytes& bytes) {
  Chunks chunks;
  for (uint8_t b : bytes) chunks.push_back({b});
  return chunks;
}

class RicevutoTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    serial.InsON();
  }

  // Chunks of one message until the reply is complete, as the link hands them over.
  static void Deliver(const Chunks& chunks) {
    int state = STATO_INIZIO;
    for (const auto& chunk : chunks) {
      Bytes copy = chunk;
      Ricevuto(&state, static_cast<int>(copy.size()), reinterpret_cast<char*>(copy.data()));
      if (state == STATO_COMPLETO) break;
    }
  }
  static void FinalCall() {
    int state = STATO_FINE_INVIO;
    Ricevuto(&state, 0, nullptr);
  }
};

const Bytes kEcho58 = {0xC0, 0x00, 0x3A, 0x05};
const Bytes kReply58 = {0xFB, 0x00, 0x02, 0x11};

TEST_F(RicevutoTest, RepliesAreFoundBehindTheEchoHoweverTheyAreCut) {
  struct Case {
    const char* name;
    int command;
    uint16_t value;
    uint8_t offset;
    Chunks chunks;
    uintptr_t wParam;
    Bytes block;
  };
  const Case cases[] = {
      {"read 58 whole", 0xC0, 58, 0, {Cat({kEcho58, kReply58})}, 0xC0, {0xFB, 0x00, 0x02}},
      {"read 58 byte by byte", 0xC0, 58, 0, OneBytePerChunk(Cat({kEcho58, kReply58})), 0xC0,
       {0xFB, 0x00, 0x02}},
      {"garbage before the echo, header byte among it", 0xC0, 58, 0,
       {{0x13, 0xFB, 0x7F}, Cat({kEcho58, kReply58})}, 0xC0, {0xFB, 0x00, 0x02}},
      {"garbage between echo and header", 0xC0, 58, 0,
       {kEcho58, {0x22, 0x7E, 0x01}, kReply58}, 0xC0, {0xFB, 0x00, 0x02}},
      {"cut inside echo and reply, trailing bytes", 0xC0, 58, 0,
       {{0xC0, 0x00}, {0x3A, 0x05, 0xFB}, {0x00}, {0x02, 0x11, 0xFB, 0x7F}}, 0xC0,
       {0xFB, 0x00, 0x02}},
      {"write word 2: C3 twice", 0xC1, 0x0105, 2,
       {{0xC3, 0x01, 0x05, 0x36, 0xC3, 0x01, 0x05, 0x2A}}, 0xC1, {0xC3, 0x01, 0x05}},
      {"write word 2 byte by byte", 0xC1, 0x0105, 2,
       OneBytePerChunk({0xC3, 0x01, 0x05, 0x36, 0xC3, 0x01, 0x05, 0x2A}), 0xC1,
       {0xC3, 0x01, 0x05}},
      {"channel 1", 0x81, 0, 0, {{0x81, 0x00, 0x00, 0x7E}, {0x81, 0x05, 0x10, 0x69}}, 0x81,
       {0x81, 0x05, 0x10}},
  };
  size_t posted = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(link.SendCommand(c.command, target, c.value, c.offset));
    Deliver(c.chunks);
    FinalCall();
    ASSERT_TRUE(target->WaitFor(++posted, 1s));
    const PostedReply reply = target->Replies().back();
    EXPECT_EQ(reply.msg, WM_LINK_REPLY);
    EXPECT_EQ(reply.wParam, c.wParam);
    ASSERT_TRUE(reply.hasBlock);
    EXPECT_EQ(Bytes(reply.block.begin(), reply.block.begin() + 3), c.block);
  }
}

TEST_F(RicevutoTest, RepliesOfABatchGoOutInOrderAndAFailureEmptiesTheQueues) {
  ASSERT_TRUE(link.SendCommand(0xC0, target, 58, 0));
  ASSERT_TRUE(link.SendCommand(0x83, target, 0, 0));
  Deliver({Cat({kEcho58, kReply58})});
  FinalCall();
  Deliver({{0x83, 0x00, 0x00, 0x7C, 0x83, 0x00, 0x01, 0x7B}});
  FinalCall();
  ASSERT_TRUE(link.SendCommand(0x81, target, 0, 0));
  FinalCall();  // no reply at all

  ASSERT_TRUE(target->WaitFor(3, 1s));
  const auto replies = target->Replies();
  EXPECT_EQ(replies[0].wParam, 0xC0u);
  EXPECT_EQ(replies[1].wParam, 0x83u);
  EXPECT_EQ(replies[1].block[2], 0x01);
  EXPECT_EQ(replies[2].wParam, LINK_REPLY_FAILED);
  EXPECT_FALSE(replies[2].hasBlock);
}

TEST_F(RicevutoTest, AReplyCompletedJustBeforeCancellingIsNotTakenForTheNextCommand) {
  ASSERT_TRUE(link.SendCommand(0xC0, target, 58, 0));
  Deliver({Cat({kEcho58, kReply58})});  // complete, but its final call never comes
  link.CancelPending();
  ASSERT_TRUE(link.SendCommand(0xC0, target, 60, 0));
  FinalCall();  // the new command got nothing

  ASSERT_TRUE(target->WaitFor(1, 1s));
  ASSERT_EQ(target->Replies().size(), 1u);
  EXPECT_EQ(target->Replies()[0].wParam, LINK_REPLY_FAILED);
}

TEST_F(RicevutoTest, RefusedCommandSendsNothingButTakesTheReplyWindow) {
  auto other = std::make_shared<QueueTarget>();
  ASSERT_TRUE(link.SendCommand(0xC0, target, 58, 0));
  EXPECT_FALSE(link.SendCommand(0x90, other, 0, 0));
  Deliver({Cat({kEcho58, kReply58})});
  FinalCall();
  ASSERT_TRUE(other->WaitFor(1, 1s));
  EXPECT_EQ(other->Replies()[0].wParam, 0xC0u);
  EXPECT_TRUE(target->Replies().empty());
}

TEST_F(RicevutoTest, RepliesForAWindowThatIsGoneAreFreed) {
  ASSERT_TRUE(link.SendCommand(0xC0, target, 58, 0));
  target->Close();  // refuses: the link's dropper frees the block
  Deliver({Cat({kEcho58, kReply58})});
  FinalCall();
  EXPECT_TRUE(target->Replies().empty());
  EXPECT_EQ(target->Dropped(), 1u) << "the refused reply's block went back to the link";

  auto shortLived = std::make_shared<QueueTarget>();
  ASSERT_TRUE(link.SendCommand(0xC0, shortLived, 58, 0));
  shortLived.reset();  // destroyed: the link frees the block itself
  Deliver({Cat({kEcho58, kReply58})});
  FinalCall();
  // That the block is freed shows only under the leak checker (the address-sanitizer run); here:
  // the orphaned reply reaches nobody else, and the next window gets its own reply alone.
  auto next = std::make_shared<QueueTarget>();
  ASSERT_TRUE(link.SendCommand(0xC0, next, 58, 0));
  Deliver({Cat({kEcho58, kReply58})});
  FinalCall();
  ASSERT_TRUE(next->WaitFor(1, 1s));
  ASSERT_EQ(next->Replies().size(), 1u);
  EXPECT_EQ(next->Replies()[0].wParam, 0xC0u);
}

TEST(DeviceLinkClosedTest, ACommandOnAClosedLinkFailsAtOnceOncePerExchange) {
  CSerial serial;
  CDeviceLink link(serial);
  auto target = std::make_shared<QueueTarget>();
  EXPECT_TRUE(link.SendCommand(0xC0, target, 58, 0));
  EXPECT_TRUE(link.SendCommand(0x81, target, 0, 0));  // same exchange: no second failure
  ASSERT_EQ(target->Replies().size(), 1u);
  EXPECT_EQ(target->Replies()[0].wParam, LINK_REPLY_FAILED);
  EXPECT_FALSE(target->Replies()[0].hasBlock);

  link.CancelPending();
  EXPECT_TRUE(link.SendCommand(0x81, target, 0, 0));
  EXPECT_EQ(target->Replies().size(), 2u);
  EXPECT_FALSE(link.SendCommand(0x90, target, 0, 0));
  EXPECT_EQ(target->Replies().size(), 2u);
}

}  // namespace
