#pragma once
// A message posted to a window, carried through Qt's event queue. Until the window takes it, the
// event owns the block in lParam: destroying an undelivered event (the window closed, or Qt
// dropped the window's waiting events) hands lParam to the message's dropper.
#include <QEvent>

#include "sync/MessageTarget.h"
#include "ui/UiTypes.h"

namespace plat {

class PostedMessageEvent : public QEvent {
 public:
  PostedMessageEvent(uint32_t msg, WPARAM wParam, LPARAM lParam, MessageTarget::Dropper drop);
  ~PostedMessageEvent() override;
  PostedMessageEvent(const PostedMessageEvent&) = delete;
  PostedMessageEvent& operator=(const PostedMessageEvent&) = delete;

  static QEvent::Type EventType();

  uint32_t Message() const { return m_msg; }
  WPARAM WParam() const { return m_wParam; }
  LPARAM LParam() const { return m_lParam; }
  // The receiver takes the block: the dropper will not run.
  void MarkDelivered() { m_delivered = true; }

 private:
  uint32_t m_msg;
  WPARAM m_wParam;
  LPARAM m_lParam;
  MessageTarget::Dropper m_drop;
  bool m_delivered = false;
};

}  // namespace plat
