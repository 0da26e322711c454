#include "LinkGlobals.h"

// Constructed in this order and destroyed in reverse: the device link goes first, so a final call
// made while the serial link closes at exit finds no device link and posts nothing.
CSerial g_serialLink;
CDeviceLink g_deviceLink(g_serialLink);

int g_baudRate = 9600;
int g_comPort = 0;
