#pragma once
// The box a device dialog shows when the board on the port is not the board it read (a board
// changed on the port, silently or while a Retry box was up): nothing was written, and what. And
// what a closing tells of a write it could not finish.
#include <QString>

#include "ui/DialogBase.h"

// notWritten names what was not written (the new thresholds, the calibration points ...), in the
// user's language.
void TellOtherBoard(plat::DialogBase& dialog, const QString& notWritten);

// A write that was on its way when its window or the program closed, and that the board did not
// acknowledge whole (UnfinishedWrite::tell): `what` names the values that may be on the board only
// in part, in the user's language, `numbers` the words. A box over `dialog` when the user closed
// it; a line on standard error (program, window, text, words) when the program is ending.
void TellUnfinishedWrite(plat::DialogBase& dialog, bool byUser, const QString& what, const QString& numbers);
