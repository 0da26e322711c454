#include <gtest/gtest.h>

#include "ActivityLamp.h"

TEST(ActivityLamp, StepsThroughFourGreensAndLeavesOtherColoursAlone) {
  const long cases[][2] = {
      {0x002800, 0x005000}, {0x005000, 0x00A000},
      {0x00A000, 0x00FF00}, {0x00FF00, 0x002800},  // the fifth reply starts again
      {0x808080, 0x808080},                        // a colour someone else set
      {0x000000, 0x000000},
  };
  for (const auto& c : cases) EXPECT_EQ(NextActivityColour(c[0]), c[1]) << std::hex << c[0];
}
