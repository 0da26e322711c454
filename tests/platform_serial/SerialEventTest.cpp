/*
 * Runs a serial port's event waits against a pseudo terminal that plays the device, and checks
 * what ends a wait, with which error and which event bits. Blocking waits sit on a helper thread
 * while the test thread sends bytes, changes the mask or cancels; overlapped waits finish into an
 * event and a result block the caller owns. A mask must be set before a wait is accepted. Events
 * report input without consuming it, so the bytes can still be read afterwards.
 */
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PortFixture.h"
#include "serial/SerialErrors.h"
#include "sync/Event.h"

using namespace plat;
using namespace serial_test;

using SerialEventTest = PortFixture;

// Each case starts a wait with nothing to report, shows that it blocks, then ends it in one way.
// New data gives the event bits; a mask change ends the wait with success and no bits; CancelIo
// and Close end it with ERROR_OPERATION_ABORTED and no bits.
TEST_F(SerialEventTest, BlockingWaitIsWokenPromptlyByDataMaskCancelAndClose) {
  struct Case {
    const char* name;
    std::function<void(SerialPort&, PseudoTerminal&)> wake;
    uint32_t wantError, wantEvents;
  } cases[] = {
      {"data", [](SerialPort&, PseudoTerminal& p) { p.Write("x", 1); }, 0, EV_RXCHAR},
      {"mask", [](SerialPort& s, PseudoTerminal&) { s.SetCommMask(EV_RXCHAR); }, 0, 0},
      {"cancel", [](SerialPort& s, PseudoTerminal&) { s.CancelIo(); }, ERROR_OPERATION_ABORTED, 0},
      {"close", [](SerialPort& s, PseudoTerminal&) { s.Close(); }, ERROR_OPERATION_ABORTED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = OpenPort();
    ASSERT_TRUE(port);
    port->PurgeComm(PURGE_RXCLEAR);  // what an earlier case left
    ASSERT_EQ(port->SetCommMask(EV_RXCHAR | EV_ERR), 0u);
    std::atomic<bool> returned{false};
    // Neither result can be 99, so a wait that returned without storing its error or its events
    // fails the comparison below.
    uint32_t error = 99, events = 99;
    Clock::time_point returnedAt;
    std::thread waiter([&] {
      error = port->WaitCommEvent(&events, nullptr);
      returnedAt = Clock::now();
      returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(returned.load()) << "the wait did not block";
    auto wokenAt = Clock::now();
    c.wake(*port, *m_pty);
    waiter.join();
    EXPECT_EQ(error, c.wantError);
    EXPECT_EQ(events, c.wantEvents);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(returnedAt - wokenAt).count(),
              200);
  }
}

// Arrival is what counts, not bytes lying in the queue: the first wait reports "ab", the second
// must ignore those same unread bytes and end only on "c".
TEST_F(SerialEventTest, UnreadInputIsReportedOnceSoAWaitAgainBlocks) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  port->SetCommMask(EV_RXCHAR);
  m_pty->Write("ab", 2);
  uint32_t events = 0;
  ASSERT_EQ(port->WaitCommEvent(&events, nullptr), 0u);
  EXPECT_EQ(events, EV_RXCHAR);

  // Wait again without reading: no new bytes, so it must block (and not burn the CPU).
  uint32_t error = 99;
  double cpu = 0;
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    double c0 = ThreadCpuMs();
    error = port->WaitCommEvent(&events, nullptr);
    cpu = ThreadCpuMs() - c0;
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(returned.load()) << "the wait ended without new input";
  m_pty->Write("c", 1);  // new input ends it
  waiter.join();
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(events, EV_RXCHAR);
  // The wait lasts about 300 ms; a loop that kept polling would use much of that, a blocked thread
  // next to nothing.
  EXPECT_LT(cpu, 50.0);
  ComStat st;
  port->ClearCommError(nullptr, &st);
  EXPECT_EQ(st.cbInQue, 3u);
}

// With only EV_RXFLAG in the mask, the wait is for EvtChar itself. The character is not taken out
// of the stream: the read afterwards returns all four bytes, the carriage return included.
TEST_F(SerialEventTest, EventCharacterRaisesRxFlagAndBytesStayReadable) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  Dcb d;
  d.EvtChar = '\r';
  ASSERT_EQ(port->SetCommState(d), 0u);
  port->SetCommMask(EV_RXFLAG);
  std::thread sender([&] {
    m_pty->Write("12", 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_pty->Write("3\r", 2);
  });
  uint32_t events = 0;
  ASSERT_EQ(port->WaitCommEvent(&events, nullptr), 0u);
  sender.join();
  if (!(events & EV_RXFLAG)) {  // "12" and "3\r" may come as two arrivals
    ASSERT_EQ(port->WaitCommEvent(&events, nullptr), 0u);
  }
  EXPECT_EQ(events, EV_RXFLAG);
  // This setting makes a read return at once with what is buffered. The carriage return was sent
  // last, so once it has been reported the three digits are in the queue as well.
  SetReadTimeouts(*port, MAXDWORD, 0, 0);
  char buf[8];
  uint32_t done = 0;
  ASSERT_EQ(port->ReadFile(buf, sizeof buf, &done, nullptr), 0u);
  EXPECT_EQ(std::string(buf, done), "123\r");
}

TEST_F(SerialEventTest, OverlappedWaitCompletesIntoCallersEventWhileThreadBlocksInWaitAny) {
  auto port = OpenPort(true);
  ASSERT_TRUE(port);
  ASSERT_TRUE(port->IsOverlapped());
  port->SetCommMask(EV_RXCHAR);
  // Manual-reset, so a completed operation leaves ack set after WaitAny has returned; the IsSet
  // check further down relies on that.
  Event ack(true, false), kill(true, false);
  SerialOverlapped ov;
  ov.hEvent = &ack;
  uint32_t events = 0;
  ASSERT_EQ(port->WaitCommEvent(&events, &ov), ERROR_IO_PENDING);
  uint32_t done = 0;
  EXPECT_EQ(port->GetOverlappedResult(&ov, &done, false), ERROR_IO_INCOMPLETE);

  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_pty->Write("\x81\x02\x03\x04", 4);
  });
  EXPECT_EQ(Event::WaitAny({&ack, &kill}, 5000), kWaitObject0);
  device.join();
  EXPECT_EQ(port->GetOverlappedResult(&ov, &done, false), 0u);
  EXPECT_EQ(events, EV_RXCHAR);

  // The reply is read overlapped too; it is there, so it may complete at once.
  SetReadTimeouts(*port, 0, 0, 1000);
  unsigned char reply[4];
  // ov can serve again because the wait that used it has finished. While an operation is pending
  // its block and event belong to that operation, which is why the write and the second read below
  // get their own.
  uint32_t e = port->ReadFile(reply, 4, &done, &ov);
  if (e == ERROR_IO_PENDING) {
    EXPECT_EQ(Event::WaitAny({&ack, &kill}, 5000), kWaitObject0);
    e = port->GetOverlappedResult(&ov, &done, true);
  }
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(reply[0], 0x81);
  EXPECT_TRUE(ack.IsSet());

  // A write while a wait is pending is not held up by it.
  SerialOverlapped wov, rov;
  Event wev(true, false), rev(true, false);
  wov.hEvent = &wev;
  rov.hEvent = &rev;
  ASSERT_EQ(port->WaitCommEvent(&events, &ov), ERROR_IO_PENDING);
  e = port->WriteFile("ping", 4, &done, &wov);
  if (e == ERROR_IO_PENDING) e = port->GetOverlappedResult(&wov, &done, true);
  EXPECT_EQ(e, 0u);
  EXPECT_EQ(done, 4u);
  char atDevice[4];
  EXPECT_EQ(m_pty->Read(atDevice, 4, 2000), 4u);

  // A pending read and the pending wait both end with 995 on CancelIo.
  SetReadTimeouts(*port, 0, 0, 0);
  // All three timeouts at zero mean no time limit, so with no input this read can end only through
  // the cancel.
  ASSERT_EQ(port->ReadFile(reply, 4, &done, &rov), ERROR_IO_PENDING);
  port->CancelIo();
  EXPECT_EQ(Event::WaitAny({&rev}, 2000), kWaitObject0);
  EXPECT_EQ(port->GetOverlappedResult(&rov, &done, true), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(port->GetOverlappedResult(&ov, &done, true), ERROR_OPERATION_ABORTED);
}

// A closed master ends the first wait with ERROR_GEN_FAILURE. That report is then used up: a later
// wait blocks as on a quiet line, and later reads run into their timeout.
TEST_F(SerialEventTest, HangupIsReportedOnceThenWaitsBlockWithoutSpinning) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  port->SetCommMask(EV_RXCHAR);
  m_pty->CloseMaster();
  uint32_t events = 99;
  auto t0 = Clock::now();
  EXPECT_EQ(port->WaitCommEvent(&events, nullptr), ERROR_GEN_FAILURE);
  EXPECT_LT(MsSince(t0), 1000);
  EXPECT_EQ(events, 0u);

  std::atomic<bool> returned{false};
  uint32_t error = 99;
  double cpu = 0;
  std::thread waiter([&] {
    double c0 = ThreadCpuMs();
    error = port->WaitCommEvent(&events, nullptr);
    cpu = ThreadCpuMs() - c0;
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_FALSE(returned.load()) << "a hung-up line must not end every wait";
  // Setting the mask, even to the same value, ends the wait with success, so the thread can be
  // joined although the line is dead.
  port->SetCommMask(EV_RXCHAR);
  waiter.join();
  EXPECT_EQ(error, 0u);
  EXPECT_LT(cpu, 50.0);

  // Reads do not report it again: they wait out their time and return nothing.
  SetReadTimeouts(*port, 0, 0, 300);
  char buf[4];
  uint32_t done = 9;
  double c0 = ThreadCpuMs();
  t0 = Clock::now();
  EXPECT_EQ(port->ReadFile(buf, 4, &done, nullptr), 0u);
  EXPECT_EQ(done, 0u);
  EXPECT_GE(MsSince(t0), 250);
  EXPECT_LT(ThreadCpuMs() - c0, 50.0);
}

// The single hangup report goes to the call that meets it first. Here that is a read, so the
// second read times out with success and zero bytes.
TEST_F(SerialEventTest, HangupMetByAReadIsReportedThereOnce) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  SetReadTimeouts(*port, 0, 0, 300);
  m_pty->CloseMaster();
  char buf[4];
  uint32_t done = 9;
  EXPECT_EQ(port->ReadFile(buf, 4, &done, nullptr), ERROR_GEN_FAILURE);
  EXPECT_EQ(port->ReadFile(buf, 4, &done, nullptr), 0u);
  EXPECT_EQ(done, 0u);
  uint32_t written = 0;
  EXPECT_NE(port->WriteFile("x", 1, &written, nullptr), 0u);  // writes keep failing
}

TEST_F(SerialEventTest, SecondEventWaitAndEmptyMaskAreRefused) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  uint32_t events = 0;
  EXPECT_EQ(port->WaitCommEvent(&events, nullptr), ERROR_INVALID_PARAMETER);  // mask 0
  port->SetCommMask(EV_RXCHAR);
  std::thread first([&] { port->WaitCommEvent(&events, nullptr); });
  // Gives the first thread time to enter its wait; otherwise the call below could become the first
  // one and block.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  uint32_t other = 0;
  EXPECT_EQ(port->WaitCommEvent(&other, nullptr), ERROR_INVALID_PARAMETER);
  port->CancelIo();
  first.join();
}

TEST_F(SerialEventTest, CancelIoEndsAnOverlappedWaitIssuedJustBefore) {
  // Each round issues a wait and cancels it at once, or after a few yields, so that the cancel
  // meets the wait while it is queued, while a worker is taking it up, or while it blocks.
  constexpr int kRounds = 500;
  struct Round {
    Event ev{true, false};
    SerialOverlapped ov;
    uint32_t events = 99;
  };
  std::vector<std::unique_ptr<Round>> rounds;  // outlives the port: a late completion lands here
  auto port = OpenPort(true);
  ASSERT_TRUE(port);
  ASSERT_EQ(port->SetCommMask(EV_RXCHAR), 0u);
  for (int i = 0; i < kRounds; ++i) {
    SCOPED_TRACE("round " + std::to_string(i));
    // The port is given pointers into the round, so each round sits in its own heap block and does
    // not move when the vector grows.
    Round& r = *rounds.emplace_back(std::make_unique<Round>());
    r.ov.hEvent = &r.ev;
    ASSERT_EQ(port->WaitCommEvent(&r.events, &r.ov), ERROR_IO_PENDING);
    // Zero to seven yields: round 0 cancels at once, round 13 after five.
    for (int k = 0; k < i % 8; ++k) std::this_thread::yield();
    ASSERT_EQ(port->CancelIo(), 0u);
    // A bounded wait comes first: if the cancel were lost, the blocking GetOverlappedResult below
    // would hang instead of failing.
    ASSERT_EQ(r.ev.Wait(3000), kWaitObject0) << "the cancel missed the wait";
    auto t0 = Clock::now();
    uint32_t done = 99;
    EXPECT_EQ(port->GetOverlappedResult(&r.ov, &done, true), ERROR_OPERATION_ABORTED);
    EXPECT_LT(MsSince(t0), 500);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(r.events, 0u);
    // From here the event can be set only by a second completion, which the count at the end looks
    // for.
    r.ev.Reset();
  }

  // Nothing cancelled above is still alive: a new wait is taken (not refused as a second one)
  // and sees the next input, and none of the earlier ones completes again.
  Event ev(true, false);
  SerialOverlapped ov;
  ov.hEvent = &ev;
  uint32_t events = 0;
  uint32_t e = port->WaitCommEvent(&events, &ov);
  ASSERT_TRUE(e == ERROR_IO_PENDING || e == 0u) << e;
  ASSERT_TRUE(m_pty->Write("z", 1));
  ASSERT_EQ(ev.Wait(5000), kWaitObject0);
  EXPECT_EQ(port->GetOverlappedResult(&ov, nullptr, true), 0u);
  EXPECT_EQ(events, EV_RXCHAR);
  int completedAgain = 0;
  for (auto& r : rounds) {
    if (r->ev.IsSet()) ++completedAgain;
    EXPECT_EQ(port->GetOverlappedResult(&r->ov, nullptr, false), ERROR_OPERATION_ABORTED);
  }
  EXPECT_EQ(completedAgain, 0);
}
