#pragma once
// The activity lamp of the device dialogs. Every reply moves the lamp one step along four greens,
// dim to full and round again; a colour outside that cycle (another program's, the lamp's own
// grey) is left as it is. The dialogs put the lamp at rest when they open, on a link failure and
// on their exit buttons.
class CRedmark;

constexpr long kLampRest = 0x002800;
constexpr long kLampSteps[] = {0x002800, 0x005000, 0x00A000, 0x00FF00};

// The colour after `colour`.
long NextActivityColour(long colour);
// Reads the lamp's colour and writes the next one.
void StepActivityLamp(CRedmark& lamp);
