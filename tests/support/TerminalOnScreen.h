#pragma once
// Tarvion (either build) on a test's X server, driven as a user drives it from the keyboard: its
// main window, File > Temperatures Display with the connection warning answered, and the reading
// its live display shows.
#include <QImage>
#include <QString>
#include <cstdint>

#include "XvfbServer.h"

class TerminalOnScreen {
 public:
  explicit TerminalOnScreen(const XvfbServer& server) : m_server(server) {}

  // The main window: titled "Tarvion" and as wide as a maximised window. 0 when it did not come.
  uint32_t WaitForFrame(int timeoutMs) const;
  // File > Temperatures Display (Alt+F, Enter), a box that comes first (the connection warning)
  // answered with Enter. The live display's window, found by its caption; 0 when it did not open.
  uint32_t OpenLiveDisplay(uint32_t frame, const QString& caption, int timeoutMs) const;
  // Waits until the LCD field of the live display shows text. *match gets how well the last
  // picture matched (LcdTextMatch), *last the last picture of the screen.
  bool WaitForReading(uint32_t display, const QString& text, int timeoutMs, QImage* last = nullptr,
                      double* match = nullptr) const;

  // How closely the LCD field's figures must match a reading (LcdTextMatch) to count as it: the
  // same figures score 1, a figure one segment apart about 0.96.
  static constexpr double kReadingMatch = 0.98;

 private:
  const XvfbServer& m_server;
};
