#include "ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QWidget>

namespace plat {

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ShowScreenNow();
}

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

void BusyCursor::ShowScreenNow() {
  // The window system hears of the windows that closed, one round of the event loop takes in what
  // it answers (regions exposed, the cursor) and leaves the user's input where it is, and every
  // window still shown is drawn again at once.
  QApplication::sync();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) window->repaint();
  }
  QApplication::sync();
}

}  // namespace plat
