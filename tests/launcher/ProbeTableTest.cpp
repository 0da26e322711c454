// The launcher's probe requests are the protocol library's own frames, byte for byte: a device
// that answers the programs answers the launcher too.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "LaunchHandover.h"
#include "ProbeTable.h"
#include "protocol/CommandFrame.h"
#include "protocol/MemoryMap.h"
#include "protocol/SFrame.h"

namespace {

std::vector<int32_t> Sent(const ProbeRow& row) {
  return std::vector<int32_t>(row.bytes, row.bytes + row.sendLength);
}

template <size_t N>
std::vector<int32_t> Bytes(const std::array<uint8_t, N>& bytes) {
  return std::vector<int32_t>(bytes.begin(), bytes.end());
}

TEST(ProbeTable, RequestsAreTheLibraryStatusAndSensorTypeFrames) {
  ASSERT_EQ(ProbeTable[0].kind, DEVICE_KELVAST_T);
  const SFrame status = SFrame::Status();
  EXPECT_EQ(Sent(ProbeTable[0]), Bytes(status.bytes));
  EXPECT_EQ(ProbeTable[0].sendLength + ProbeTable[0].extraLength, status.ReplyLength());

  ASSERT_EQ(ProbeTable[1].kind, DEVICE_KELVAST_D);
  const std::optional<CommandFrame> sensorType = CommandFrame::Read(EE_SENSOR_TYPE);
  ASSERT_TRUE(sensorType);
  EXPECT_EQ(Sent(ProbeTable[1]), Bytes(sensorType->bytes));
}

}  // namespace
