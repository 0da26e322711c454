/*
 * Posting threads and the waiting test share the reply list, the closed flag and the dropped count
 * under one mutex; an accepted post wakes WaitFor.
 */
#include "QueueTarget.h"

#include <cstdlib>
#include <cstring>

bool QueueTarget::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) {
  std::lock_guard lk(m_mutex);
  if (m_closed) {
    if (drop && lParam) {
      drop(lParam);
      ++m_dropped;
    }
    return false;
  }
  PostedReply reply{msg, wParam, lParam != 0, {}};
  if (lParam) {
    // Copies the full 10 bytes whatever the reply's length, so the sender must have allocated at
    // least that many with malloc.
    std::memcpy(reply.block.data(), reinterpret_cast<void*>(lParam), reply.block.size());
    std::free(reinterpret_cast<void*>(lParam));
  }
  m_replies.push_back(reply);
  m_changed.notify_all();
  return true;
}

void QueueTarget::Close() {
  std::lock_guard lk(m_mutex);
  m_closed = true;
}

bool QueueTarget::WaitFor(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lk(m_mutex);
  // Counts the replies since construction, not since the last wait, as none is ever removed.
  return m_changed.wait_for(lk, timeout, [&] { return m_replies.size() >= n; });
}

std::vector<PostedReply> QueueTarget::Replies() {
  std::lock_guard lk(m_mutex);
  return m_replies;
}

size_t QueueTarget::Dropped() {
  std::lock_guard lk(m_mutex);
  return m_dropped;
}
