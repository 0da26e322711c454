/*
 * Reopens the shared serial port when it is closed or hung up, and drops requests still pending on
 * the library link.
 */
#include "LibraryLink.h"

#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "sync/TimeScale.h"

// Without waitForDevice it returns straight after opening: no pauses, RTS not raised here, pending
// requests kept.
bool ReopenLibraryLink(bool waitForDevice) {
  g_serialLink.DisattivaComunicazione();
  const int opened = g_serialLink.AttivaComunicazione(static_cast<unsigned>(g_comPort),
                                                      static_cast<unsigned long>(g_baudRate), 0,
                                                      static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr);
  if (opened != SER_OK) return false;
  if (waitForDevice) {
    plat::SleepScaledMs(kReopenBeforeRtsMs);
    if (plat::SerialPort* port = g_serialLink.retHandleCommDevice()) port->EscapeCommFunction(plat::SETRTS);
    plat::SleepScaledMs(kReopenAfterRtsMs);
    g_deviceLink.CancelPending();
  }
  return true;
}

bool EnsureLibraryLink() {
  // A port that hung up stays useless even once the device is back: it counts as closed.
  const bool usable = g_serialLink.IsActive() && !g_serialLink.HasHungUp();
  // A usable port short-circuits the reopen and its pauses.
  const bool open = usable || ReopenLibraryLink(true);
  // Needed on both paths: a failed reopen returns before its own cancel.
  g_deviceLink.CancelPending();
  return open;
}
