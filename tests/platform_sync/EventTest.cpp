#include "sync/Event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace plat;
using Clock = std::chrono::steady_clock;

namespace {
long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Waits (up to 5 s) until `count` threads are blocked on `e`.
bool WaitForWaiters(const Event& e, size_t count) {
  const auto t0 = Clock::now();
  while (e.WaiterCount() < count) {
    if (MsSince(t0) > 5000) return false;
    std::this_thread::yield();
  }
  return true;
}
}  // namespace

TEST(Event, AutoResetIsConsumedByOneWaitManualStays) {
  Event autoEv(false, true);
  EXPECT_EQ(autoEv.Wait(0), kWaitObject0);
  EXPECT_EQ(autoEv.Wait(0), kWaitTimeout);
  EXPECT_FALSE(autoEv.IsSet());

  Event manual(true, false);
  manual.Set();
  EXPECT_EQ(manual.Wait(0), kWaitObject0);
  EXPECT_EQ(manual.Wait(0), kWaitObject0);
  manual.Reset();
  EXPECT_EQ(manual.Wait(0), kWaitTimeout);
}

TEST(Event, TimedWaitRunsOutAfterItsTime) {
  Event e(true, false);
  auto t0 = Clock::now();
  EXPECT_EQ(e.Wait(150), kWaitTimeout);
  long ms = MsSince(t0);
  EXPECT_GE(ms, 140);
  EXPECT_LT(ms, 1500);
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  Event e(false, false);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    e.Set();
  });
  auto t0 = Clock::now();
  EXPECT_EQ(e.Wait(5000), kWaitObject0);
  EXPECT_LT(MsSince(t0), 2000);
  EXPECT_FALSE(e.IsSet());  // handed to the waiter, not left signalled
  t.join();
}

TEST(Event, AutoResetSetReleasesExactlyOneOfTwoWaiters) {
  Event e(false, false);
  std::atomic<int> woken{0};
  auto waiter = [&] {
    if (e.Wait(kInfinite) == kWaitObject0) ++woken;
  };
  std::thread a(waiter), b(waiter);
  ASSERT_TRUE(WaitForWaiters(e, 2));
  e.Set();
  // The one released leaves; the other stays blocked.
  auto t0 = Clock::now();
  while ((woken.load() < 1 || e.WaiterCount() > 1) && MsSince(t0) < 5000) std::this_thread::yield();
  EXPECT_EQ(woken.load(), 1);
  EXPECT_EQ(e.WaiterCount(), 1u);
  // The second Set finds that waiter: had the first released both, it would stay signalled.
  e.Set();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_FALSE(e.IsSet());
}

TEST(Event, PulseReleasesPresentWaitersAndLeavesEventReset) {
  for (bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual" : "auto");
    Event e(manual, false);
    std::atomic<int> woken{0};
    auto waiter = [&] { woken += e.Wait(10000) == kWaitObject0; };
    std::thread a(waiter), b(waiter);
    EXPECT_TRUE(WaitForWaiters(e, 2));
    e.Pulse();
    EXPECT_FALSE(e.IsSet());
    // All present waiters go for a manual-reset event, one for an auto-reset event.
    const int released = manual ? 2 : 1;
    const auto t0 = Clock::now();
    while ((woken.load() < released || e.WaiterCount() > size_t(2 - released)) && MsSince(t0) < 5000)
      std::this_thread::yield();
    EXPECT_EQ(woken.load(), released);
    // The waiter an auto-reset pulse left is still blocked: a Set finds it and is consumed.
    if (!manual) e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_FALSE(e.IsSet());
    e.Pulse();  // a pulse with nobody waiting is lost
    EXPECT_EQ(e.Wait(0), kWaitTimeout);
  }
}

TEST(Event, WaitAnyReturnsTheIndexOfTheSignalledEvent) {
  Event ack(true, false), kill(true, false), other(false, false);
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill.Set();
  });
  EXPECT_EQ(Event::WaitAny({&ack, &kill, &other}, 5000), kWaitObject0 + 1);
  t.join();
  EXPECT_EQ(Event::WaitAny({&ack, &other}, 50), kWaitTimeout);
  other.Set();
  EXPECT_EQ(Event::WaitAny({&ack, &other}, 0), kWaitObject0 + 1);
  EXPECT_FALSE(other.IsSet());  // auto-reset consumed by WaitAny
  EXPECT_TRUE(kill.IsSet());    // manual stays set
  EXPECT_EQ(Event::WaitAny({}, 0), kWaitFailed);
}

TEST(Event, AutoResetSignalIsNeverLostUnderContention) {
  // Many sets and many waiters on two events: every set is taken exactly once.
  Event a(false, false), b(false, false);
  constexpr int kSets = 2000;
  std::atomic<int> taken{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&] {
      while (!stop.load()) {
        if (Event::WaitAny({&a, &b}, 20) != kWaitTimeout) ++taken;
      }
    });
  }
  auto t0 = Clock::now();
  for (int i = 0; i < kSets && MsSince(t0) < 10000; ++i) {
    (i % 2 ? a : b).Set();
    // The next set only once this one was taken: two sets of one event may rightly fold.
    while (taken.load() <= i && MsSince(t0) < 10000) std::this_thread::yield();
  }
  stop = true;
  for (auto& t : waiters) t.join();
  EXPECT_EQ(taken.load(), kSets);
}
