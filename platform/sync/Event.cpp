#include "sync/Event.h"

#include <algorithm>
#include <chrono>

namespace plat {

struct Event::Waiter {
  std::mutex mutex;
  std::condition_variable cv;
  int64_t released = -1;  // index of the event that released this waiter
};

Event::Event(bool manualReset, bool initialState) : m_manual(manualReset), m_signalled(initialState) {}

Event::~Event() = default;

bool Event::HandToOneWaiter() {
  for (auto& r : m_waiters) {
    std::lock_guard<std::mutex> lock(r.waiter->mutex);
    if (r.waiter->released < 0) {
      r.waiter->released = r.index;
      r.waiter->cv.notify_one();
      return true;
    }
  }
  return false;
}

void Event::ReleaseAllWaiters() {
  for (auto& r : m_waiters) {
    std::lock_guard<std::mutex> lock(r.waiter->mutex);
    if (r.waiter->released < 0) {
      r.waiter->released = r.index;
      r.waiter->cv.notify_one();
    }
  }
}

void Event::Unregister(Waiter* w) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_waiters.erase(std::remove_if(m_waiters.begin(), m_waiters.end(),
                                 [w](const Registration& r) { return r.waiter == w; }),
                  m_waiters.end());
}

void Event::Set() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_manual) {
    m_signalled = true;
    ReleaseAllWaiters();
  } else if (!HandToOneWaiter()) {
    m_signalled = true;
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_signalled = false;
}

void Event::Pulse() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_manual)
    ReleaseAllWaiters();
  else
    HandToOneWaiter();
  m_signalled = false;
}

uint32_t Event::Wait(uint32_t timeoutMs) { return WaitAny({this}, timeoutMs); }

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_signalled;
}

size_t Event::WaiterCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_waiters.size();
}

uint32_t Event::WaitAny(const std::vector<Event*>& events, uint32_t timeoutMs) {
  if (events.empty() || std::find(events.begin(), events.end(), nullptr) != events.end())
    return kWaitFailed;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  Waiter w;
  size_t registered = 0;
  int64_t taken = -1;
  // Take a signalled event at once, else register with each one. Registration happens under the
  // event's lock, so a Set after our look at it always finds the record.
  for (uint32_t i = 0; i < events.size() && taken < 0; ++i) {
    Event* e = events[i];
    std::lock_guard<std::mutex> lock(e->m_mutex);
    if (e->m_signalled) {
      if (!e->m_manual) e->m_signalled = false;
      taken = i;
    } else {
      e->m_waiters.push_back({&w, i});
      registered = i + 1;
    }
  }
  if (taken < 0 && timeoutMs != 0) {
    std::unique_lock<std::mutex> lock(w.mutex);
    if (timeoutMs == kInfinite)
      w.cv.wait(lock, [&] { return w.released >= 0; });
    else
      w.cv.wait_until(lock, deadline, [&] { return w.released >= 0; });
  }
  for (size_t i = 0; i < registered; ++i) events[i]->Unregister(&w);
  // Nobody refers to the record any more.
  int64_t released;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    released = w.released;
  }
  if (taken < 0) {
    // A hand-over that came in between the time-out and the unregistration counts.
    taken = released;
  } else if (released >= 0 && !events[released]->m_manual) {
    // An auto-reset event was handed to us while we took another one: pass it on.
    Event* e = events[released];
    std::lock_guard<std::mutex> elock(e->m_mutex);
    if (!e->HandToOneWaiter()) e->m_signalled = true;
  }
  return taken < 0 ? kWaitTimeout : kWaitObject0 + static_cast<uint32_t>(taken);
}

}  // namespace plat
