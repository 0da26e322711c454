/*
 * Opens the library's serial link again and judges whether the present one can still be used. Both
 * EnsureLibraryLink and ReopenLibraryLinkForRetry keep a usable port and otherwise reopen it with
 * the device wait.
 */
#include "LibraryLink.h"

#include "LinkGlobals.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "sync/TimeScale.h"
#include "ui/BusyCursor.h"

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
    // Commands queued before or during the wait are dropped, so the reopened link starts with an
    // empty queue.
    g_deviceLink.CancelPending();
  }
  return true;
}

namespace {
// A port that hung up stays useless even once the device is back: it counts as closed.
bool LibraryLinkUsable() { return g_serialLink.IsActive() && !g_serialLink.HasHungUp(); }
}  // namespace

bool EnsureLibraryLink() {
  const bool open = LibraryLinkUsable() || ReopenLibraryLink(true);
  // Runs even when the port was already usable or failed to open, unlike the Retry path, which
  // leaves a usable link's queue alone.
  g_deviceLink.CancelPending();
  return open;
}

bool ReopenLibraryLinkForRetry() {
  if (LibraryLinkUsable()) return true;
  plat::BusyCursor busy;
  return ReopenLibraryLink(true);
}
