/*
 * Passes the callback to the current link; returns 0 without one.
 */
#include "Ricevuto.h"

#include "CDeviceLink.h"

int Ricevuto(int* state, int len, char* data) {
  CDeviceLink* link = g_pDeviceLink.load();
  if (!link || !state) return 0;
  return link->Receive(state, len, data);
}
