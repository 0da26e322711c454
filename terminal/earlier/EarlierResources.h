#pragma once
// The earlier build's resources where they differ from the common ones: its own pictures for the
// start-up dialog (139) and the about box (140 and 144), and menu 129 without its help item.
// Registered after the common resources, which they replace.

// The about box's right-hand picture.
constexpr int IDB_ABOUT_RIGHT = 144;

void RegisterEarlierResources();
