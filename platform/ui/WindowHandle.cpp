#include "ui/WindowHandle.h"

#include <QCoreApplication>

#include "ui/PostedMessageEvent.h"

namespace plat {

WindowHandle::WindowHandle(QObject* target) : m_target(target) {}

bool WindowHandle::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) {
  auto* event = new PostedMessageEvent(msg, wParam, lParam, std::move(drop));
  std::lock_guard lock(m_mutex);
  if (m_target == nullptr || QCoreApplication::instance() == nullptr) {
    delete event;  // runs the dropper
    return false;
  }
  // Posting under the lock: Detach cannot slip between the check and the queueing, so its
  // removal of waiting events sees this one.
  QCoreApplication::postEvent(m_target, event);
  return true;
}

void WindowHandle::Detach() {
  QObject* target;
  {
    std::lock_guard lock(m_mutex);
    target = m_target;
    m_target = nullptr;
  }
  if (target != nullptr) QCoreApplication::removePostedEvents(target, PostedMessageEvent::EventType());
}

bool WindowHandle::IsWindow() const {
  std::lock_guard lock(m_mutex);
  return m_target != nullptr;
}

bool PostMessage(const MessageTargetPtr& target, uint32_t msg, WPARAM wParam, LPARAM lParam,
                 MessageTarget::Dropper drop) {
  if (!target) {
    if (drop) drop(lParam);
    return false;
  }
  return target->Post(msg, wParam, lParam, std::move(drop));
}

}  // namespace plat
