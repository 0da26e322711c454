/*
 * Runs CComPort over a pseudo-terminal: the port under test opens it as COM7, while the test reads
 * what was sent and writes what should arrive at the other end. The cases go through opening and
 * closing, plain and overlapped I/O, time-outs, line settings and the answers of a closed port.
 * Failures of the line come from hooks installed for the whole process, so a test that sets them
 * must also take them out. Timing checks use a steady clock with wide bounds, which leaves room
 * for a busy machine.
 */
#include "CComPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <tuple>
#include <string>

#include "TestLines.h"
#include "serial/SerialErrors.h"
#include "serial/SerialFaults.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr uint32_t kInfinite = CComPort::kInfinite;

// The cast drops fractions, so 249.9 ms reads as 249; lower bounds need some slack below the
// nominal wait.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Installs fault hooks for one test.
class FaultsGuard {
 public:
  // Only a pointer is handed over, so the hooks must outlive the guard: declare them first, and
  // they are destroyed last. The destructor also runs when a failed ASSERT leaves the test early.
  explicit FaultsGuard(plat::SerialFaults* f) { plat::SetSerialFaults(f); }
  ~FaultsGuard() { plat::SetSerialFaults(nullptr); }
};

class CComPortTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a line that did
  // not come up.
  void SetUp() override { ASSERT_TRUE(line.IsReady()); }

  direct_test::PtyLine line;  // the test plays the device on the pty's master
  CComPort port;
};

TEST_F(CComPortTest, SecondOpenIsRefusedAndLeavesThePortWorking) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  plat::SerialPort* handle = port.GetHandle();

  // The refusal is both returned and kept for GetLastError; the same handle afterwards shows that
  // the first open was not replaced.
  EXPECT_EQ(port.OpenPort("COM7", 0, 0, true), plat::ERROR_ALREADY_INITIALIZED);
  EXPECT_EQ(port.GetLastError(), plat::ERROR_ALREADY_INITIALIZED);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.GetHandle(), handle);
  uint32_t written = 0;
  // Sending through the port proves that the handle still works, which an unchanged pointer alone
  // would not.
  EXPECT_EQ(port.WriteBytes("ok", 2, &written, nullptr, kInfinite), 0u);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(line.ReadSent(2), "ok");

  EXPECT_EQ(port.ClosePort(), 0u);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.ClosePort(), 0u);  // closing a closed port is harmless
  EXPECT_EQ(port.OpenPort("COM7", 0, 0, false), 0u);
}

TEST_F(CComPortTest, OpenReportsMissingAndBusyPorts) {
  EXPECT_EQ(port.OpenPort("COM9", 0, 0, true), plat::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(port.IsOpen());

  // The query must not hold on to the port it looks at: the open two lines further down succeeds
  // only if COM7 has been let go.
  EXPECT_EQ(CComPort::QueryPortState("COM7"), CComPort::kPortAvailable);
  EXPECT_EQ(CComPort::QueryPortState("COM9"), CComPort::kPortNotPresent);
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  EXPECT_EQ(CComPort::QueryPortState("COM7"), CComPort::kPortInUse);
  CComPort second;
  // Only the refusal matters here, so no particular error code is demanded.
  EXPECT_NE(second.OpenPort("COM7", 0, 0, true), 0u);
  EXPECT_FALSE(second.IsOpen());
}

struct FailingSetup : plat::SerialFaults {
  // Fails the queue set-up for as long as the hook is installed, whatever sizes were asked for.
  uint32_t OnSetup(int) override { return plat::ERROR_GEN_FAILURE; }
};

TEST_F(CComPortTest, QueueSetUpRunsOnlyForNonZeroSizes) {
  FailingSetup faults;
  FaultsGuard guard(&faults);
  // Sizes 0 and 0 never reach the queue set-up, so its failure cannot stop the open.
  EXPECT_EQ(port.OpenPort("COM7", 0, 0, false), 0u);
  EXPECT_TRUE(port.IsOpen());
  port.ClosePort();

  // The set-up error comes back as the result of the open, and the half-opened port must be closed
  // again before the call returns.
  EXPECT_EQ(port.OpenPort("COM7", 4096, 4096, false), plat::ERROR_GEN_FAILURE);
  EXPECT_FALSE(port.IsOpen());
  // Taken out early so that the next open can succeed; the guard clears the hooks a second time at
  // the end, which changes nothing.
  plat::SetSerialFaults(nullptr);
  EXPECT_EQ(port.OpenPort("COM7", 4096, 4096, false), 0u);  // the object is reusable
}

TEST_F(CComPortTest, OpenStartsFromDefaultsWithItsFilterAndNonBlockingReads) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  EXPECT_EQ(port.GetEventFilter(), 0xC1u);
  EXPECT_EQ(port.GetBaud(), 9600);
  EXPECT_EQ(port.GetByteSize(), 8);
  EXPECT_EQ(port.GetParityMode(), 0);
  EXPECT_EQ(port.GetStopBitMode(), 0);
  EXPECT_EQ(port.GetFlowControl(), 0);
  plat::CommTimeouts t;
  ASSERT_EQ(port.GetHandle()->GetCommTimeouts(t), 0u);
  // In the Win32 time-out rules, MAXDWORD between bytes together with two zero totals makes a read
  // return at once with what is buffered, even if that is nothing.
  EXPECT_EQ(t.ReadIntervalTimeout, plat::MAXDWORD);
  EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(t.ReadTotalTimeoutConstant, 0u);
}

TEST_F(CComPortTest, ReadModeZeroReturnsAtOnceWithWhatIsBuffered) {
  for (bool overlapped : {false, true}) {
    SCOPED_TRACE(overlapped ? "overlapped" : "plain");
    ASSERT_EQ(port.OpenPort("COM7", 0, 0, overlapped), 0u);
    ASSERT_EQ(port.SetReadMode(0), 0u);
    uint8_t buf[15];
    // Starts at 99 so that the 0 expected below must have been written by ReadBytes.
    uint32_t got = 99;
    const auto start = Clock::now();
    // The caller allows an endless wait, so a quick return can only come from the read mode.
    EXPECT_EQ(port.ReadBytes(buf, sizeof buf, &got, nullptr, kInfinite), 0u);
    EXPECT_EQ(got, 0u);
    EXPECT_LT(MsSince(start), 200);
    port.ClosePort();
  }

  // What has arrived comes back in one read; the event wait sees its arrival first.
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  ASSERT_TRUE(line.Pty().Write("abc", 3));
  // Read mode 0 does not wait for data, so a read issued straight after the write could run before
  // the bytes have crossed and find nothing.
  ASSERT_EQ(port.WaitForEvent(nullptr, 2000), 0u);
  EXPECT_EQ(port.TakeEvents() & plat::EV_RXCHAR, plat::EV_RXCHAR);
  char buf[15] = {};
  uint32_t got = 0;
  ASSERT_EQ(port.ReadBytes(buf, sizeof buf, &got, nullptr, kInfinite), 0u);
  EXPECT_EQ(std::string(buf, got), "abc");
}

TEST_F(CComPortTest, EventWaitTimesOutAndLeavesNothingPending) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  const auto start = Clock::now();
  EXPECT_EQ(port.WaitForEvent(nullptr, 250), plat::ERROR_TIMEOUT);
  const long long elapsed = MsSince(start);
  // Ten milliseconds below the requested 250, to allow for rounding and timer granularity.
  EXPECT_GE(elapsed, 240);
  EXPECT_LT(elapsed, 2000);
  EXPECT_EQ(port.TakeEvents(), 0u);

  // The port refuses a second event wait while one is pending: this one must start and see the
  // next character.
  ASSERT_TRUE(line.Pty().Write("x", 1));
  EXPECT_EQ(port.WaitForEvent(nullptr, 2000), 0u);
  EXPECT_EQ(port.TakeEvents(), plat::EV_RXCHAR);
  EXPECT_EQ(port.TakeEvents(), 0u);  // taken once
}

TEST_F(CComPortTest, CallersOverlappedWaitCompletesIntoItsEvent) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  plat::Event done(true, false);
  plat::SerialOverlapped ov;
  ov.hEvent = &done;
  // With a caller's record, 0 means that the wait was started, not that an event came. The record
  // and its event must stay alive until it completes, and the events are taken only after done is
  // set.
  EXPECT_EQ(port.WaitForEvent(&ov, kInfinite), 0u);  // pending: the caller waits on its event
  EXPECT_FALSE(done.IsSet());
  ASSERT_TRUE(line.Pty().Write("x", 1));
  ASSERT_EQ(done.Wait(2000), plat::kWaitObject0);
  EXPECT_EQ(port.TakeEvents(), plat::EV_RXCHAR);
}

TEST_F(CComPortTest, RefusesWhatThePortCannotDo) {
  // Plain port with a caller's overlapped record or a finite time-out, and a closed port, for all
  // three I/O operations: refused at once, before any I/O.
  struct Case {
    const char* what;
    bool open;
    // The record always carries an event of its own, so the refusal is due to the plain port and
    // not to an incomplete record.
    bool useOv;
    uint32_t timeout;
    uint32_t expected;
  } cases[] = {
      {"overlapped record", true, true, kInfinite, plat::ERROR_INVALID_FUNCTION},
      {"finite time-out", true, false, 250, plat::ERROR_INVALID_FUNCTION},
      {"closed", false, false, kInfinite, plat::ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The last row leaves the port closed; the ClosePort at the end of the loop is harmless for
    // it.
    if (c.open) {
      ASSERT_EQ(port.OpenPort("COM7", 0, 0, false), 0u);
    }
    plat::Event ev(true, false);
    plat::SerialOverlapped ov;
    ov.hEvent = &ev;
    plat::SerialOverlapped* pov = c.useOv ? &ov : nullptr;
    uint8_t buf[4] = {1, 2, 3, 4};
    uint32_t n = 99;
    const auto start = Clock::now();
    EXPECT_EQ(port.WaitForEvent(pov, c.timeout), c.expected);
    EXPECT_EQ(port.WriteBytes(buf, 4, &n, pov, c.timeout), c.expected);
    EXPECT_EQ(n, 0u);
    // Set again because the refused write has just left 0 here, which would let a read that does
    // not touch the count pass.
    n = 99;
    EXPECT_EQ(port.ReadBytes(buf, 4, &n, pov, c.timeout), c.expected);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(port.GetLastError(), c.expected);
    // The limit is below the 250 ms of the finite time-out row, so even one of the three
    // operations waiting it out would show.
    EXPECT_LT(MsSince(start), 200);
    port.ClosePort();
  }
}

TEST_F(CComPortTest, FlowControlModes) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, false), 0u);
  // A new port is in mode 0, so this order makes each step a real change; starting with 0 would
  // prove nothing.
  for (int mode : {1, 2, 0}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(port.SetFlowControl(mode), 0u);
    EXPECT_EQ(port.GetFlowControl(), mode);
  }

  // Refusing mode 3 is tried from mode 2 and not from the default, so a refusal that fell back to
  // mode 0 would be noticed.
  ASSERT_EQ(port.SetFlowControl(2), 0u);
  plat::Dcb before;
  ASSERT_EQ(port.GetHandle()->GetCommState(before), 0u);
  EXPECT_EQ(port.SetFlowControl(3), CComPort::kInvalidArgument);
  EXPECT_EQ(port.GetLastError(), CComPort::kInvalidArgument);
  plat::Dcb after;
  ASSERT_EQ(port.GetHandle()->GetCommState(after), 0u);
  // Field by field: the bytes between the fields hold whatever the stack held.
  const auto fields = [](const plat::Dcb& d) {
    // std::tie builds a tuple of references, so both records must live until the comparison is
    // done. A field added to Dcb is compared only if it is listed here too.
    return std::tie(d.BaudRate, d.fBinary, d.fParity, d.fOutxCtsFlow, d.fOutxDsrFlow, d.fDtrControl,
                    d.fDsrSensitivity, d.fTXContinueOnXoff, d.fOutX, d.fInX, d.fErrorChar, d.fNull,
                    d.fRtsControl, d.fAbortOnError, d.XonLim, d.XoffLim, d.ByteSize, d.Parity, d.StopBits,
                    d.XonChar, d.XoffChar, d.ErrorChar, d.EofChar, d.EvtChar);
  };
  EXPECT_TRUE(fields(before) == fields(after));
  EXPECT_EQ(port.GetFlowControl(), 2);

  EXPECT_EQ(port.SetReadMode(2), CComPort::kInvalidArgument);
}

TEST_F(CComPortTest, LineFormatSignalCharAndParityMode) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, false), 0u);
  ASSERT_EQ(port.SetSignalChar('\r', true), 0u);
  EXPECT_EQ(port.GetSignalChar(), '\r');
  // Turning the signal character on adds its event bit and keeps the bits that the open had set.
  EXPECT_EQ(port.GetEventFilter(), 0xC1u | plat::EV_RXFLAG);

  // Every change below also changes the speed: a pseudo-terminal keeps no parity, and the kernel
  // refuses a change that asks for nothing else.
  ASSERT_EQ(port.SetLineFormat(19200, 7, plat::EVENPARITY, plat::TWOSTOPBITS), 0u);
  EXPECT_EQ(port.GetBaud(), 19200);
  EXPECT_EQ(port.GetByteSize(), 7);
  EXPECT_EQ(port.GetParityMode(), plat::EVENPARITY);
  EXPECT_EQ(port.GetStopBitMode(), plat::TWOSTOPBITS);
  // Asked of the pseudo-terminal and not of the port, so the new speed has really reached the
  // line.
  EXPECT_EQ(line.Pty().SlaveBaud(), 19200u);

  // Even parity configured but not checked counts as no parity.
  plat::Dcb dcb;
  ASSERT_EQ(port.GetHandle()->GetCommState(dcb), 0u);
  // Going from 19200 back to 9600 is the speed change without which the kernel would refuse this
  // call.
  dcb.BaudRate = 9600;
  dcb.Parity = plat::EVENPARITY;
  dcb.fParity = false;
  ASSERT_EQ(port.GetHandle()->SetCommState(dcb), 0u);
  // Parity still holds EVENPARITY here, so a getter that looked at that field alone would not
  // return 0.
  EXPECT_EQ(port.GetParityMode(), 0);
}

TEST_F(CComPortTest, ClosedPortGettersAndControls) {
  // Flow control 0 is a valid mode, so the closed port answers -1 there and for the speed. Getters
  // of bits, characters and signals answer 0 or false, which an open port can give too;
  // GetLastError tells the two apart.
  EXPECT_EQ(port.GetBaud(), -1);
  EXPECT_EQ(port.GetLastError(), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.GetFlowControl(), -1);
  EXPECT_EQ(port.GetEventFilter(), 0u);
  EXPECT_EQ(port.GetLastError(), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.GetSignalChar(), 0);
  EXPECT_FALSE(port.GetCts());
  EXPECT_EQ(port.GetLastError(), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.TakeLineError(), 0u);
  EXPECT_EQ(port.PurgeBuffers(), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.SendBreak(), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.SetLineFormat(19200, 8, 0, 0), plat::ERROR_INVALID_HANDLE);
  EXPECT_EQ(port.SetEventFilter(0x01), plat::ERROR_INVALID_HANDLE);
}

TEST_F(CComPortTest, WriteTextSendsTheTextWithoutItsTerminator) {
  ASSERT_EQ(port.OpenPort("COM7", 0, 0, true), 0u);
  uint32_t written = 0;
  // The literal takes four bytes with its terminator; a count of 3 shows that the zero byte was
  // not sent, which reading three bytes back could not.
  EXPECT_EQ(port.WriteText("S06", &written, nullptr, kInfinite), 0u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(line.ReadSent(3), "S06");
}

}  // namespace
