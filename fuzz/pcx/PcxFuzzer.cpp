// Feeds arbitrary bytes to the PCX decoder as a whole file, and reads back every pixel of what
// loads.
#include <cstddef>
#include <cstdint>

#include "CPcxImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CPcxImage image;
  if (image.LoadFromMemory(data, size, "fuzz.pcx") == 1) {
    if (image.Bits().size() != (size_t(image.Height()) + 1) * image.Stride()) __builtin_trap();
    uint32_t sum = 0;
    for (uint32_t y = 0; y < image.Height(); ++y)
      for (uint32_t x = 0; x < image.Width(); ++x) sum += image.PixelColour(x, y);
    volatile uint32_t sink = sum;
    (void)sink;
  }
  return 0;
}
