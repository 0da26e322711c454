#pragma once
// The terminal's link objects, alive from before the application starts until after it ends:
// the serial link library's object and the device link that works on it (g_pDeviceLink points to
// it), and the port and line speed the library link is opened with.
#include "CDeviceLink.h"
#include "CSerial.h"

extern CSerial g_serialLink;
extern CDeviceLink g_deviceLink;
// Line speed and port number of the library link (the port is never written back to ZYL.INI).
extern int g_baudRate;
extern int g_comPort;
