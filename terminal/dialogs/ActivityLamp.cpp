/*
 * Steps the lamp by looking its present colour up in kLampSteps, so no position is kept between
 * calls.
 */
#include "ActivityLamp.h"

#include <iterator>

#include "CRedmark.h"

long NextActivityColour(long colour) {
  constexpr size_t count = std::size(kLampSteps);
  for (size_t i = 0; i < count; ++i) {
    // From the last step, i = 3, (3 + 1) % 4 leads back to index 0.
    if (kLampSteps[i] == colour) return kLampSteps[(i + 1) % count];
  }
  return colour;
}

void StepActivityLamp(CRedmark& lamp) {
  const long now = lamp.GetValue();
  const long next = NextActivityColour(now);
  if (next != now) lamp.SetValue(next);
}
