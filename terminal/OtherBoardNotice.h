#pragma once
// The box a device dialog shows when the board on the port is not the board it read (a board
// changed on the port, silently or while a Retry box was up): nothing was written, and what.
#include <QString>

#include "ui/DialogBase.h"

// notWritten names what was not written (the new thresholds, the calibration points ...), in the
// user's language.
void TellOtherBoard(plat::DialogBase& dialog, const QString& notWritten);
