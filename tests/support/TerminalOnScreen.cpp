#include "TerminalOnScreen.h"

#include <QElapsedTimer>
#include <QFont>
#include <QThread>

#include "PictureChecks.h"
#include "ui/FontForFace.h"

namespace {

// What the live display's reading looks like: lit figures RGB(0, 198, 0) of the LCD face, 62
// pixels high. The activity lamp's greens lie further from that colour than the tolerance.
const QColor kLit(0, 198, 0);
constexpr int kLitTolerance = 30;

QFont ReadingFont() {
  QFont font;
  font.setPixelSize(62);
  plat::UseLcdFace(font);
  return font;
}

}  // namespace

uint32_t TerminalOnScreen::WaitForFrame(int timeoutMs) const {
  return m_server.WaitForWindow("Tarvion", timeoutMs, 1000);
}

uint32_t TerminalOnScreen::OpenLiveDisplay(uint32_t frame, const QString& caption, int timeoutMs) const {
  auto command = [&] {
    return m_server.PressKey(frame, 'f', XvfbServer::kAlt) && m_server.PressKey(frame, XvfbServer::kReturn);
  };
  if (!command()) return 0;
  QElapsedTimer clock, sinceKeys;
  clock.start();
  sinceKeys.start();
  while (clock.elapsed() < timeoutMs) {
    if (const uint32_t display = m_server.FindWindow(caption)) return display;
    const uint32_t top = m_server.FindWindow("Tarvion");
    if (top != 0 && top != frame) {
      // A box of the program's over its frame: the connection warning, answered OK.
      m_server.PressKey(top, XvfbServer::kReturn);
      sinceKeys.restart();
    } else if (sinceKeys.elapsed() > 5000) {
      // Nothing came of the keys (the frame was not ready for them): the command again. Keys that
      // reach the frame while a dialog of it is opening are not taken.
      command();
      sinceKeys.restart();
    }
    QThread::msleep(200);
  }
  return 0;
}

bool TerminalOnScreen::WaitForReading(uint32_t display, const QString& text, int timeoutMs, QImage* last,
                                      double* match) const {
  const QFont font = ReadingFont();
  double best = 0;
  const bool shown = m_server.WaitForPicture(
      [&](const QImage& picture) {
        // The LCD field lies in the left part of the window, the gauge in the right.
        QRect area = m_server.Geometry(display);
        area.setWidth(area.width() * 6 / 10);
        best = LcdTextMatch(picture, area, kLit, text, font, kLitTolerance);
        return best >= kReadingMatch;
      },
      timeoutMs, last);
  if (match != nullptr) *match = best;
  return shown;
}
