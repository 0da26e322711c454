#pragma once
// The address of a window for messages posted from any thread. The window owns one handle per
// time it is open and detaches it when it closes; whoever keeps the shared pointer can still post,
// and a post to a detached handle frees the message's block at once. Messages still waiting when
// the window closes are freed the same way.
#include <QObject>
#include <memory>
#include <mutex>

#include "sync/MessageTarget.h"
#include "ui/UiTypes.h"

namespace plat {

class WindowHandle : public MessageTarget {
 public:
  // target receives PostedMessageEvent; the handle starts detached unless target is given.
  explicit WindowHandle(QObject* target = nullptr);
  ~WindowHandle() override = default;

  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) override;

  // From the window's thread: nothing reaches the target any more and its waiting messages are
  // freed now.
  void Detach();
  bool IsWindow() const;

 private:
  mutable std::mutex m_mutex;
  QObject* m_target;
};

using WindowHandlePtr = std::shared_ptr<WindowHandle>;

// Posts msg to target from any thread. Returns false, after dropping lParam, when the target is
// null or gone. drop may be empty for messages that carry no block.
bool PostMessage(const MessageTargetPtr& target, uint32_t msg, WPARAM wParam, LPARAM lParam,
                 MessageTarget::Dropper drop = {});

}  // namespace plat
