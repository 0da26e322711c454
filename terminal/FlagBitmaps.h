#pragma once
// The waving flags of the language dialog: sixteen frames per language, drawn by the program and
// registered as bitmaps under the ids the dialog's tables name.
#include <array>

constexpr int kFlagFrameCount = 16;
using FlagFrameIds = std::array<int, kFlagFrameCount>;

// Bitmap ids by frame, per flag.
constexpr FlagFrameIds kFrenchFlagFrames = {209, 214, 131, 132, 133, 134, 135, 136,
                                            137, 138, 212, 211, 141, 142, 143, 210};
constexpr FlagFrameIds kGermanFlagFrames = {161, 162, 163, 164, 165, 166, 167, 168,
                                            169, 170, 171, 172, 173, 174, 175, 176};
constexpr FlagFrameIds kItalianFlagFrames = {177, 178, 179, 180, 181, 182, 183, 184,
                                             185, 186, 187, 188, 189, 190, 191, 192};
constexpr FlagFrameIds kSpanishFlagFrames = {193, 194, 195, 196, 197, 198, 199, 200,
                                             201, 202, 203, 204, 205, 206, 207, 208};
constexpr FlagFrameIds kEnglishFlagFrames = {227, 228, 229, 230, 231, 232, 233, 234,
                                             235, 236, 237, 238, 239, 240, 241, 242};

// Width and height of every frame in pixels.
constexpr int kFlagWidth = 72;
constexpr int kFlagHeight = 52;

// Draws and registers all eighty frames (again is harmless).
void RegisterFlagBitmaps();
