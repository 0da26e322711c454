// Kelvast(D) frames and value coding.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"

namespace {

std::vector<uint8_t> Bytes(const CommandFrame& f) { return {f.bytes.begin(), f.bytes.end()}; }

TEST(CommandFrame, KnownFrames) {
  struct Case {
    CommandFrame frame;
    std::vector<uint8_t> expected;
  } cases[] = {
      {*CommandFrame::Read(58), {0xC0, 0x00, 0x3A, 0x05}},
      {*CommandFrame::Write(2, 0x0105), {0xC3, 0x01, 0x05, 0x36}},
      {*CommandFrame::Make(CMD_READ_CH1, 0), {0x81, 0x00, 0x00, 0x7E}},
      {*CommandFrame::Make(CMD_IDENTIFY, 0), {0x84, 0x00, 0x00, 0x7B}},
      // The sum overflows a byte: summed in full, then inverted and masked.
      {*CommandFrame::Write(62, g_valueCodec.Encode16(-1)), {0xFF, 0x6D, 0x31, 0x62}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Bytes(c.frame), c.expected);
    EXPECT_TRUE(c.frame.IsValid());
  }
}

TEST(CommandFrame, ValidityNeedsCheckAndSevenBitData) {
  CommandFrame f = *CommandFrame::Read(58);
  f.bytes[3] ^= 1;
  EXPECT_FALSE(f.IsValid());
  const uint8_t dataBit7[] = {0x81, 0x00, 0x80, 0x7E};
  EXPECT_FALSE(CommandFrame::FromBytes(dataBit7).IsValid());
  const uint8_t noStart[] = {0x01, 0x00, 0x00, 0x7E};
  EXPECT_FALSE(CommandFrame::FromBytes(noStart).IsValid());
}

// The builders refuse what the frame cannot carry rather than cut it to fit.
TEST(CommandFrame, BuildersRefuseWhatTheFrameCannotCarry) {
  // Make: a code byte with bit 7, a value field of two 7-bit groups.
  EXPECT_FALSE(CommandFrame::Make(0x01, 0));
  EXPECT_FALSE(CommandFrame::Make(0x100 + CMD_READ_CH1, 0));  // would wrap to a channel read
  EXPECT_FALSE(CommandFrame::Make(CMD_EE_WRITE, 0x0080));
  EXPECT_FALSE(CommandFrame::Make(CMD_EE_WRITE, 0x9C20));      // 20000 coded without a check
  EXPECT_FALSE(CommandFrame::Make(CMD_EE_WRITE, 0x10000));
  EXPECT_TRUE(CommandFrame::Make(CMD_EE_WRITE, 0x7F7F));
  // Read and Write: a memory word (even, 0 to 62); Write takes a coded word.
  for (unsigned word : {1u, 59u, 64u, 200u, 0x3Eu + 0x100u}) {
    EXPECT_FALSE(CommandFrame::Read(word)) << word;
    EXPECT_FALSE(CommandFrame::Write(word, 0)) << word;
  }
  EXPECT_FALSE(CommandFrame::Write(EE_LOT, 0x0180));
  // WriteValue: what a word can hold, coded here; nothing wraps.
  const struct { long long value; bool carried; } values[] = {
      {0, true}, {14000, true}, {-2383, true}, {14001, false}, {-2384, false},
      {20000, false}, {70000, false}, {65535, false}, {-5000, false}, {1LL << 33, false}};
  for (const auto& v : values) {
    auto f = CommandFrame::WriteValue(EE_LOT, v.value);
    ASSERT_EQ(f.has_value(), v.carried) << v.value;
    if (f) {
      EXPECT_TRUE(f->IsValid());
      EXPECT_EQ(g_valueCodec.Decode16(f->Value()), v.value);
    }
  }
}

TEST(ReplyFrame, HeadersAndValues) {
  EXPECT_EQ(ReplyFrame::ExpectedHeader(CMD_EE_READ, 58), 0xC1 + 58);
  EXPECT_EQ(ReplyFrame::ExpectedHeader(CMD_EE_WRITE + 2, 0x105), CMD_EE_WRITE + 2);
  EXPECT_EQ(ReplyFrame::ExpectedHeader(CMD_READ_CH2, 0), CMD_READ_CH2);
  ReplyFrame r = ReplyFrame::Make(0xC1 + 58, 14001);
  EXPECT_EQ(r.bytes[1], 0x6D);
  EXPECT_EQ(r.bytes[2], 0x31);
  EXPECT_EQ(r.bytes[3], 0x66);  // 0xFB + 0x6D + 0x31 is 0x199: its low 7 bits 0x19, inverted
  EXPECT_EQ(r.Raw(), 14001);
  EXPECT_EQ(g_valueCodec.Decode16(r.Coded()), -1);
}

TEST(CValueCodec, Encode16Decode16) {
  struct Case {
    int16_t value;
    uint16_t coded;
  } cases[] = {{0, 0x0000},     {127, 0x007F},  {128, 0x0100}, {1000, 0x0768},
               {14000, 0x6D30}, {-1, 0x6D31},   {-100, 0x6E14}, {-2383, 0x7F7F}};
  for (const auto& c : cases) {
    EXPECT_EQ(g_valueCodec.Encode16(c.value), c.coded) << c.value;
    EXPECT_EQ(g_valueCodec.Decode16(c.coded), c.value) << c.value;
  }
  // The low byte counts whole; a positive value above 14000 comes back negative.
  EXPECT_EQ(g_valueCodec.Decode16(0x0180), 256);
  EXPECT_EQ(g_valueCodec.Decode16(g_valueCodec.Encode16(14001)), -1);
  // Every value the devices hold survives the round trip.
  for (int v = -2383; v <= 14000; ++v)
    ASSERT_EQ(g_valueCodec.Decode16(g_valueCodec.Encode16(static_cast<int16_t>(v))), v);
}

TEST(CValueCodec, TryEncodeRefusesWhatTheWordsCannotHold) {
  struct Case { long long value; bool fits16; bool fits32; };
  const Case cases[] = {
      {0, true, true},          {14000, true, true},      {14001, false, true},
      {-1, true, true},         {-2383, true, true},      {-2384, false, true},
      {65535, false, true},     {-65536, false, true},    {(1LL << 27) - 1, false, true},
      {1LL << 27, false, false}, {-(1LL << 27), false, false}, {1LL << 40, false, false},
  };
  for (const Case& c : cases) {
    auto w16 = g_valueCodec.TryEncode16(c.value);
    EXPECT_EQ(w16.has_value(), c.fits16) << c.value;
    if (w16) {
      EXPECT_EQ(*w16 & 0x8080, 0) << c.value;
      EXPECT_EQ(g_valueCodec.Decode16(*w16), c.value);
    }
    auto w32 = g_valueCodec.TryEncode32(c.value);
    EXPECT_EQ(w32.has_value(), c.fits32) << c.value;
    if (w32) {
      EXPECT_EQ(g_valueCodec.Decode32(*w32), c.value);
    }
  }
}

TEST(CValueCodec, Encode32Decode32) {
  EXPECT_EQ(g_valueCodec.Encode32(70000), 0x00042270u);
  EXPECT_EQ(g_valueCodec.Encode32(-70000), 0x40042270u);
  for (int32_t v : {0, 1, -1, 70000, -70000, 2097151, 2097152, -2097152, (1 << 27) - 1,
                    -((1 << 27) - 1)}) {
    uint32_t w = g_valueCodec.Encode32(v);
    EXPECT_EQ(g_valueCodec.Decode32(w), v) << v;
    // Every group is 7 bits, so each half is a word a device can store.
    EXPECT_EQ(w & 0x80808080u, 0u) << v;
  }
}

}  // namespace
