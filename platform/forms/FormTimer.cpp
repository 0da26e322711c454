/*
 * Passes each timeout of a repeating QTimer to Tick, where m_running guards the handler against
 * re-entry from a nested event loop.
 */
#include "forms/FormTimer.h"

namespace plat {

FormTimer::FormTimer(QObject* parent) : QObject(parent) {
  m_timer.setSingleShot(false);
  connect(&m_timer, &QTimer::timeout, this, &FormTimer::Tick);
}

void FormTimer::SetInterval(int ms) {
  const bool on = m_timer.isActive();
  m_timer.setInterval(ms);
  if (on) m_timer.start();
}

void FormTimer::SetEnabled(bool on) {
  // Starting an active QTimer would restart its countdown, so enabling twice changes nothing.
  if (on && !m_timer.isActive())
    m_timer.start();
  else if (!on)
    m_timer.stop();
}

void FormTimer::Tick() {
  if (m_running || !m_handler) return;
  m_running = true;
  m_handler();
  m_running = false;
}

}  // namespace plat
