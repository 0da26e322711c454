#pragma once
// Manual- and auto-reset events in the manner of the programs' event objects: set, reset, pulse,
// wait with a time-out and wait for any of several. Waits block on a condition variable.
// A blocked thread registers a waiter record (its own mutex and condition) with every event it
// waits for; Set, Pulse and an auto-reset hand-over release the record directly, so a wait for
// several events never polls. An auto-reset event is handed to exactly one waiter.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitObject0 = 0;        // WaitAny: index of the signalled event added to this
constexpr uint32_t kWaitTimeout = 258;      // the wait ran out
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;

class Event {
 public:
  Event(bool manualReset, bool initialState);
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // Releases the waiters present now (all of them for a manual-reset event, one for an auto-reset
  // event) and leaves the event not signalled.
  void Pulse();
  // kWaitObject0 when signalled (an auto-reset event is then consumed), kWaitTimeout otherwise.
  uint32_t Wait(uint32_t timeoutMs);
  bool IsSet() const;
  bool IsManualReset() const { return m_manual; }
  // The threads blocked on this event now (those a Pulse would reach).
  size_t WaiterCount() const;

  // kWaitObject0 + index of the first signalled event, or kWaitTimeout.
  static uint32_t WaitAny(const std::vector<Event*>& events, uint32_t timeoutMs);

 private:
  struct Waiter;
  struct Registration {
    Waiter* waiter;
    uint32_t index;  // the event's place in that waiter's list
  };
  // Hands the event to one registered waiter that has not been released yet. Caller holds m_mutex.
  bool HandToOneWaiter();
  void ReleaseAllWaiters();  // caller holds m_mutex
  void Unregister(Waiter* w);

  const bool m_manual;
  mutable std::mutex m_mutex;
  bool m_signalled;
  std::vector<Registration> m_waiters;  // the threads blocked on this event now
};

}  // namespace plat
