// Kelvast(T) 'S' frames and the reply decoders.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/SCommands.h"
#include "protocol/SFrame.h"
#include "protocol/SReply.h"

namespace {

std::vector<uint8_t> Bytes(const SFrame& f) { return {f.bytes.begin(), f.bytes.end()}; }

TEST(SFrame, KnownFrames) {
  const struct {
    SFrame frame;
    std::vector<uint8_t> bytes;
    size_t replyLength;
  } cases[] = {
      {SFrame::Status(), {0x53, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA7}, 13},
      {*SFrame::Read(6, 2), {0x53, 0x01, 0x00, 0x06, 0x02, 0x00, 0xA4}, 12},
      {*SFrame::Read(40, 6), {0x53, 0x01, 0x00, 0x28, 0x06, 0x00, 0x7E}, 16},
      {*SFrame::Write(13, 0x12), {0x53, 0x02, 0x00, 0x0D, 0x12, 0x00, 0x8C}, 14},
      {*SFrame::Write(SADDR_RESTORE, SRESTORE_DEFAULTS), {0x53, 0x02, 0x00, 0x00, 0xBB, 0x00, 0xF0}, 14},
      {*SFrame::Make(SCMD_CAL_POINT_0, 0, 0, 0, 0), {0x53, 0x04, 0x00, 0x00, 0x00, 0x00, 0xA9}, 13},
      {*SFrame::Make(SCMD_BOOT_MODE, 0, 0, 0, 0), {0x53, 0x0B, 0x00, 0x00, 0x00, 0x00, 0xA2}, 10},
      // The first six bytes already sum to 256 and to 768: checksum 0.
      {*SFrame::Make(SCMD_WRITE, 0x00, 0x10, 0x9B, 0x00), {0x53, 0x02, 0x00, 0x10, 0x9B, 0x00, 0x00}, 14},
      {*SFrame::Make(SCMD_READ, 0xFF, 0xFF, 0xAE, 0x00), {0x53, 0x01, 0xFF, 0xFF, 0xAE, 0x00, 0x00}, 184},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bytes(c.frame), c.bytes);
    EXPECT_TRUE(c.frame.IsValid());
    EXPECT_EQ(c.frame.ReplyLength(), c.replyLength);
  }
  SFrame broken = SFrame::Status();
  broken.bytes[6] = 0xA6;
  EXPECT_FALSE(broken.IsValid());
}

// The builders refuse a parameter the frame cannot carry rather than cut it to a byte.
TEST(SFrame, BuildersRefuseWhatTheFrameCannotCarry) {
  EXPECT_FALSE(SFrame::Write(SADDR_THRESHOLD_MAX, 256));   // would wrap to 0
  EXPECT_FALSE(SFrame::Write(SADDR_THRESHOLD_MAX, -1));    // would wrap to 255
  EXPECT_FALSE(SFrame::Write(0x10000 + SADDR_ACTION, 1));  // would wrap to address 3
  EXPECT_FALSE(SFrame::Write(-1, 1));
  EXPECT_TRUE(SFrame::Write(0xFFFF, 255));
  EXPECT_FALSE(SFrame::Read(SADDR_SERIAL, 0));
  EXPECT_FALSE(SFrame::Read(SADDR_SERIAL, 256));
  EXPECT_FALSE(SFrame::Read(0x10000, 2));
  EXPECT_FALSE(SFrame::Make(3, 0, 0, 0, 0));    // no such command
  EXPECT_FALSE(SFrame::Make(0x106, 0, 0, 0, 0));  // would wrap to the status command
  EXPECT_FALSE(SFrame::Make(SCMD_STATUS, 0, 0, 0, 300));
}

TEST(SReply, StatusDecoding) {
  SFrame request = SFrame::Status();
  std::vector<uint8_t> bytes(request.bytes.begin(), request.bytes.end());
  bytes.insert(bytes.end(), {0x06, 0x00, 0x00, 0xFD, 0x48, 0x00});
  SReply reply(bytes.data(), bytes.size());
  EXPECT_TRUE(reply.IsCompleteFor(request));
  EXPECT_EQ(reply.StatusValue(), 253);
  EXPECT_EQ(reply.StatusFlags(), 0x48);

  // 12 of 13 bytes: the value is there, the flag byte is not, and the reply is incomplete.
  SReply shortReply(bytes.data(), 11);
  EXPECT_FALSE(shortReply.IsCompleteFor(request));
  EXPECT_EQ(shortReply.StatusValue(), 253);
  EXPECT_FALSE(shortReply.StatusFlags());

  // A wrong echo is never complete, whatever its length.
  bytes[1] = 0x07;
  EXPECT_FALSE(SReply(bytes.data(), bytes.size()).IsCompleteFor(request));
}

TEST(SReply, ReadDecodingAndShortReplies) {
  SFrame request = *SFrame::Read(30, 4);
  std::vector<uint8_t> bytes(request.bytes.begin(), request.bytes.end());
  bytes.insert(bytes.end(), {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x07, 0x5A});
  SReply reply(bytes.data(), bytes.size());
  EXPECT_TRUE(reply.IsCompleteFor(request));
  EXPECT_EQ(reply.DataWord(0), 65535);
  EXPECT_EQ(reply.DataWord(2), 7);
  EXPECT_EQ(reply.DataByte(4), 0x5A);  // the closing byte is just the next byte
  EXPECT_FALSE(reply.DataByte(5));
  EXPECT_FALSE(reply.DataWord(4));

  for (size_t n = 0; n <= 9; ++n) {
    SReply cut(bytes.data(), n);
    EXPECT_FALSE(cut.DataByte(0)) << n;
    EXPECT_FALSE(cut.StatusValue()) << n;
    EXPECT_FALSE(cut.IsCompleteFor(request)) << n;
  }
}

}  // namespace
