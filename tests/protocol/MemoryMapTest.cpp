// Memory checksums and calibration lines.
#include <gtest/gtest.h>

#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/MemoryMap.h"

namespace {

MemoryImage Filled(uint16_t n) {
  MemoryImage m;
  m.fill(n);
  return m;
}

TEST(MemoryChecksums, WholeMemory) {
  // 16383 is -1 modulo 16384, so 31 summed words give 16384 - 31 = 16353, which is 0x3FE1.
  EXPECT_EQ(ChecksumAll(Filled(0x3FFF)), 0x3FE1);  // (31 x 16383) mod 16384
  EXPECT_EQ(ChecksumAll(Filled(0)), 0);

  MemoryImage m = Filled(0);
  m[EE_CHECKSUM_ALL / 2] = 1234;  // the stored checksum is not summed
  m[EE_CHECKSUM_CAL / 2] = 5;     // word 36 is
  m[EE_THRESHOLD_MIN / 2] = 14001;  // a -1 counts with its 14-bit value
  EXPECT_EQ(ChecksumAll(m), (5 + 14001) & 0x3FFF);
}

TEST(MemoryChecksums, CalibrationWordsByFamily) {
  MemoryImage m;
  // One bit per word, so a dropped or extra word changes the sum. The bits repeat after 14
  // entries: words 4, 32 and 60 all hold 4.
  for (int i = 0; i < EE_WORD_COUNT; ++i) m[i] = static_cast<uint16_t>(1 << (i % 14));
  auto sum = [&](std::initializer_list<int> words) {
    unsigned s = 0;
    for (int w : words) s += m[w / 2];
    return static_cast<uint16_t>(s & 0x3FFF);
  };
  EXPECT_EQ(ChecksumCal(m, FAMILY_RESISTIVE), sum({10, 12, 14, 16, 18, 20, 22, 24, 60, 62}));
  uint16_t tc = sum({4, 6, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 60, 62});
  EXPECT_EQ(ChecksumCal(m, FAMILY_TC_K), tc);
  EXPECT_EQ(ChecksumCal(m, FAMILY_TC_J), tc);
  EXPECT_EQ(ChecksumCal(m, 5), 0);
  EXPECT_EQ(ChecksumCal(Filled(0x3FFF), 5), 0);

  // The calibration checksum has to be stored first, because the whole-memory sum includes word
  // 36.
  UpdateChecksums(m, FAMILY_TC_K);
  EXPECT_EQ(m[EE_CHECKSUM_CAL / 2], tc);
  EXPECT_EQ(m[EE_CHECKSUM_ALL / 2], ChecksumAll(m));
}

TEST(CalibrationLine, ValuesAndCounts) {
  CalibrationLine line(1000, 80.0, 13000, 200.0);  // 0.01 per count
  ASSERT_TRUE(line.HasSpan());
  EXPECT_DOUBLE_EQ(line.Value(1000), 80.0);
  EXPECT_DOUBLE_EQ(line.Value(7000), 140.0);
  EXPECT_EQ(line.Count(140.0), 7000);
  // The whole count is truncated, not the offset from 1000: 79.995 lies at 999.5 and gives 999,
  // 69.995 lies at -0.5 and gives 0.
  EXPECT_EQ(line.Count(79.995), 999);  // -0.5 truncates toward zero
  EXPECT_EQ(line.Count(69.995), 0);

  CalibrationLine flat(500, 80.0, 500, 200.0);
  EXPECT_FALSE(flat.HasSpan());
  EXPECT_EQ(flat.Count(100.0), -1);  // stored as the coded value 14001
  EXPECT_EQ(g_valueCodec.Encode16(flat.Count(100.0)), 0x6D31);
}

TEST(CalibrationLine, LinesFromMemory) {
  MemoryImage m = Filled(0);
  // Memory holds the two 7-bit groups packed into 14 bits: -100 is coded 0x6E14 and stored as 110
  // x 128 + 20 = 14100.
  auto set = [&](int word, int16_t v) {
    uint16_t c = g_valueCodec.Encode16(v);
    m[word / 2] = static_cast<uint16_t>((c >> 8) * 128 + (c & 0x7F));
  };
  // The high half goes into the lower word: 70000 is coded 0x00042270 and stored as 4 and 4464,
  // and 4 x 16384 + 4464 = 70000.
  auto set32 = [&](int word, int32_t v) {
    uint32_t c = g_valueCodec.Encode32(v);
    m[word / 2] = static_cast<uint16_t>(((c >> 24) & 0xFF) * 128 + ((c >> 16) & 0x7F));
    m[word / 2 + 1] = static_cast<uint16_t>(((c >> 8) & 0xFF) * 128 + (c & 0x7F));
  };
  // Resistive: 80 ohm at count 1500, 190 ohm at 12500; KTY -10 degC at 3000, 40 degC at 8000.
  set(10, 1500), set(18, 0), set(12, 12500), set(20, 11000);
  set(14, 3000), set(22, -100), set(16, 8000), set(24, 400);
  // Word 18 counts hundredths of an ohm above 80, word 22 tenths of a degree. Check these lines
  // before the thermocouple values overwrite words 20, 22 and 24.
  EXPECT_DOUBLE_EQ(CalibrationLine::LineA(m).Value(1500 + 2000), 100.0);
  EXPECT_DOUBLE_EQ(CalibrationLine::LineB(m).Value(3000), -10.0);
  EXPECT_DOUBLE_EQ(CalibrationLine::LineB(m).Value(8000), 40.0);

  // Thermocouple: -70000 uV at count 1200 (32-bit pairs), 70000 at 15200.
  set(20, 1200), set(22, 15200), set32(24, -70000), set32(28, 70000);
  EXPECT_DOUBLE_EQ(CalibrationLine::LineC(m).Value(1200), -70000.0);
  // Counts are read unsigned: 15200 stays 15200 and is not decoded to -1200, so 8200 is the
  // midpoint.
  EXPECT_DOUBLE_EQ(CalibrationLine::LineC(m).Value(8200), 0.0);
  set(4, 2000), set(10, 12000), set(18, 13851);
  EXPECT_DOUBLE_EQ(CalibrationLine::LineD(m).Value(2000), 100.0);
  EXPECT_NEAR(CalibrationLine::LineD(m).Value(12000), 138.51, 1e-9);
}

}  // namespace
