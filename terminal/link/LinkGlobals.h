#pragma once
// The terminal's link objects, alive from before the application starts until after it ends:
// the serial link and the device link that works on it (g_pDeviceLink points to it).
#include "CDeviceLink.h"
#include "CSerial.h"

extern CSerial g_serialLink;
extern CDeviceLink g_deviceLink;
