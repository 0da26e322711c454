/*
 * Carries a message through Qt's event queue and drops its block if undelivered.
 */
#include "ui/PostedMessageEvent.h"

namespace plat {

PostedMessageEvent::PostedMessageEvent(uint32_t msg, WPARAM wParam, LPARAM lParam,
                                       MessageTarget::Dropper drop)
    : QEvent(EventType()), m_msg(msg), m_wParam(wParam), m_lParam(lParam), m_drop(std::move(drop)) {}

PostedMessageEvent::~PostedMessageEvent() {
  if (!m_delivered && m_drop) m_drop(m_lParam);
}

QEvent::Type PostedMessageEvent::EventType() {
  // Registered once: a fresh number per call would never match in FrameWindow::event.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace plat
