// The device link's gate: a value its frame cannot carry is refused before anything is queued;
// the window gets the failure at once, so a dialog waiting for one reply per command never hangs.
#include <gtest/gtest.h>

#include <chrono>

#include "LinkFixture.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

using namespace std::chrono_literals;

namespace {

using LinkGateTest = LinkFixture;

TEST_F(LinkGateTest, ValuesTheFrameCannotCarryAreRefusedUnsentAndFailAtOnce) {
  const MemoryImage before = device->Memory();
  const struct {
    int command;
    uint16_t value;
    uint8_t offset;
  } refused[] = {
      {CMD_EE_WRITE, 0x9C20, EE_THRESHOLD_MIN},  // 20000 coded without a range check
      {CMD_EE_WRITE, 0x0080, EE_LOT},            // bit 7 in the low byte
      {CMD_EE_WRITE, 0x8000, EE_SERIAL},         // bit 7 in the high byte
      {CMD_EE_READ, 0x00BA, 0},                  // a word number with bit 7
      {CMD_EE_WRITE, 0x0001, 0x3F},              // 0xC1 + 0x3F = 0x100: the code would wrap
      {CMD_READ_CH1, 0x0000, 0x7F},              // 0x81 + 0x7F = 0x100
  };
  size_t n = 0;
  for (const auto& r : refused) {
    serial.InsON();
    EXPECT_FALSE(link.SendCommand(r.command, target, r.value, r.offset)) << std::hex << r.value;
    serial.InsOFF();
    ASSERT_TRUE(target->WaitFor(++n, 5s)) << std::hex << r.value;
    EXPECT_EQ(target->Replies()[n - 1].wParam, LINK_REPLY_FAILED);
  }
  // A good command right behind them is the first and only thing the board hears.
  serial.InsON();
  ASSERT_TRUE(link.SendCommand(CMD_IDENTIFY, target, 0, 0));
  serial.InsOFF();
  ASSERT_TRUE(target->WaitFor(++n, 5s));
  EXPECT_EQ(target->Replies()[n - 1].wParam, CMD_IDENTIFY);
  EXPECT_EQ(target->Replies().size(), n);
  EXPECT_EQ(port->Requests(), 1);
  EXPECT_EQ(device->Memory(), before);
  EXPECT_TRUE(device->WireLog().Entries().empty());
}

}  // namespace
