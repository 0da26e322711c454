/*
 * Turns the stored calibrator port text into a number and opens a serial control on it, with the
 * line settings applied before the port opens.
 */
#include "CalibratorPort.h"

#include <cctype>

#include "forms/CommControl.h"
#include "registry/RegistryStore.h"

int CalibratorPort::PortNumber(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  // Three letters and one to three digits, so n stays at most 999 and cannot overflow: "COM12"
  // gives 12, while "COM256" passes here and gives 0 at the end.
  if (e - b < 4 || e - b > 6) return 0;
  for (size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[b + i])) != "COM"[i]) return 0;
  }
  int n = 0;
  for (size_t i = b + 3; i < e; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    n = n * 10 + (text[i] - '0');
  }
  return n >= 1 && n <= 255 ? n : 0;
}

bool CalibratorPort::Open(plat::CommControl& control) {
  if (control.PortOpen()) return false;
  const plat::RegistryStore store;
  const int port = PortNumber(store.GetString(kKey, kPortValue).value_or(std::string()));
  if (port == 0) return false;
  const std::string settings = store.GetString(kKey, kSettingsValue).value_or(kDefaultSettings);
  if (control.SetSettings(settings) != 0) return false;
  if (control.SetCommPort(port) != 0) return false;
  if (control.SetPortOpen(true) != 0) {
    // Leaves the control closed after a failed open.
    control.SetPortOpen(false);
    return false;
  }
  return true;
}
