/*
 * Checks tick differences across the 32-bit wrap and the scaling of wait times.
 */
#include <gtest/gtest.h>

#include <thread>

#include "sync/Event.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"

using namespace plat;

TEST(Tick, ElapsedIsRightAcrossTheWrap) {
  EXPECT_EQ(TickElapsed(100, 350), 250u);
  // 0x100 ticks up to the wrap plus 0x10 after it make 0x110.
  EXPECT_EQ(TickElapsed(0xFFFFFF00u, 0x00000010u), 0x110u);
  EXPECT_EQ(TickElapsed(0xFFFFFFFFu, 0u), 1u);
  uint32_t a = GetTickCount();
  SleepMs(30);
  uint32_t el = TickElapsed(a, GetTickCount());
  EXPECT_GE(el, 29u);
  EXPECT_LT(el, 2000u);
}

TEST(TimeScale, ScalesButNeverBelowTheFloor) {
  struct Case {
    double factor;
    uint32_t in, out;
  } cases[] = {
      {1.0, 3000, 3000}, {0.1, 3000, 300}, {0.01, 3000, 200}, {0.01, 150, 150},
      {0.01, 0, 0},      {2.0, 500, 1000}, {0.5, kInfinite, kInfinite},
  };
  for (const auto& c : cases) {
    // At 0.01, 3000 would become 30 and is raised to 200, while 150 is already below that floor
    // and stays.
    TimeScale::Set(c.factor);
    EXPECT_EQ(TimeScale::Scale(c.in), c.out) << c.factor << " x " << c.in;
  }
  TimeScale::Set(0);  // back to 1
  EXPECT_EQ(TimeScale::Factor(), 1.0);
}
