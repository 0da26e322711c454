#pragma once
// A reply window for tests: a thread-safe queue of what was posted. It reads each reply block and
// frees it on arrival, as a window does; once closed it refuses posts and lets the sender free.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "sync/MessageTarget.h"

struct PostedReply {
  uint32_t msg;
  uintptr_t wParam;
  bool hasBlock;
  std::array<uint8_t, 10> block;
};

class QueueTarget : public plat::MessageTarget {
 public:
  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) override;
  void Close();
  bool WaitFor(size_t n, std::chrono::milliseconds timeout);
  std::vector<PostedReply> Replies();
  // Posts refused after Close whose block went back to the sender's dropper.
  size_t Dropped();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<PostedReply> m_replies;
  bool m_closed = false;
  size_t m_dropped = 0;
};
