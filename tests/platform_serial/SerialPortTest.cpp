/*
 * Checks the serial port's Win32-style calls on a pseudo terminal: data transfer, read timeouts,
 * line settings, modem lines, exclusive opening, purging, injected faults and the mapping of errno
 * values. The fixture opens the port and holds the device end, so a test can act on one side and
 * look at the other. Bytes cross the pseudo terminal asynchronously, so tests that depend on
 * queued input poll for it first. The port calls return 0 or an error number and store their
 * results through parameters.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "PortFixture.h"
#include "serial/PortMap.h"
#include "serial/SerialErrors.h"
#include "serial/SerialFaults.h"
#include "sync/Event.h"

using namespace plat;
using namespace serial_test;

using SerialPortTest = PortFixture;

// The full range holds the bytes a terminal treats specially in its normal mode, such as carriage
// return, 0x03, 0x11 and 0x13, so this passes only on a raw line.
TEST_F(SerialPortTest, AllByteValuesPassUnchangedBothWays) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  std::vector<unsigned char> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);

  uint32_t done = 0;
  ASSERT_EQ(port->WriteFile(all.data(), 256, &done, nullptr), 0u);
  EXPECT_EQ(done, 256u);
  std::vector<unsigned char> atDevice(256);
  ASSERT_EQ(m_pty->Read(atDevice.data(), 256, 2000), 256u);
  EXPECT_EQ(atDevice, all);

  ASSERT_TRUE(m_pty->Write(all.data(), all.size()));
  SetReadTimeouts(*port, 0, 0, 2000);
  std::vector<unsigned char> atPort(256);
  ASSERT_EQ(port->ReadFile(atPort.data(), 256, &done, nullptr), 0u);
  EXPECT_EQ(done, 256u);
  EXPECT_EQ(atPort, all);
}

TEST_F(SerialPortTest, ReadTimeoutModes) {
  struct Case {
    const char* name;
    uint32_t interval, multiplier, constant;
    int sendAfterMs;  // -1: nothing is sent; else 3 bytes after this delay
    uint32_t want;    // bytes the read returns
    // Lower bounds sit a little under the exact time and upper bounds far above it, for busy
    // machines. In the last row the first byte comes at 100 ms and a gap of 100 ms ends the read
    // at about 200, checked as at least 150.
    long minMs, maxMs;
  } cases[] = {
      {"constant runs out with what arrived", 0, 0, 400, 50, 3, 350, 1500},
      {"constant with nothing", 0, 0, 400, -1, 0, 350, 1500},
      {"multiplier and constant", 0, 20, 200, -1, 0, 350, 1500},  // 10 * 20 + 200
      {"at once returns what is buffered", MAXDWORD, 0, 0, -1, 0, 0, 100},
      {"first byte ends the wait", MAXDWORD, 0, 2000, 100, 3, 80, 1000},
      {"first byte runs out", MAXDWORD, 0, 300, -1, 0, 250, 1500},
      {"interval after the first byte", 100, 0, 0, 100, 3, 150, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = OpenPort();
    ASSERT_TRUE(port);
    SetReadTimeouts(*port, c.interval, c.multiplier, c.constant);
    std::thread sender;
    if (c.sendAfterMs >= 0) {
      sender = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(c.sendAfterMs));
        m_pty->Write("abc", 3);
      });
    }
    unsigned char buf[10];
    uint32_t done = 99;
    auto t0 = Clock::now();
    EXPECT_EQ(port->ReadFile(buf, sizeof buf, &done, nullptr), 0u);
    long ms = MsSince(t0);
    if (sender.joinable()) sender.join();
    EXPECT_EQ(done, c.want);
    EXPECT_GE(ms, c.minMs);
    EXPECT_LE(ms, c.maxMs);
    // The pseudo terminal outlives the port of each case, so leftovers would count as input for
    // the next one.
    port->PurgeComm(PURGE_RXCLEAR);
  }
}

TEST_F(SerialPortTest, AtOnceModeReturnsBufferedBytesWithoutWaiting) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  SetReadTimeouts(*port, MAXDWORD, 0, 0);
  m_pty->Write("hello", 5);
  ComStat st;
  uint32_t errors = 0;
  auto t0 = Clock::now();
  while (MsSince(t0) < 2000) {  // the pty delivers asynchronously
    port->ClearCommError(&errors, &st);
    if (st.cbInQue == 5) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(st.cbInQue, 5u);
  char buf[16];
  uint32_t done = 0;
  // A short read leaves the rest queued: "hel", then "lo", and on the empty queue success with
  // zero bytes, not a timeout error.
  EXPECT_EQ(port->ReadFile(buf, 3, &done, nullptr), 0u);
  EXPECT_EQ(std::string(buf, done), "hel");
  EXPECT_EQ(port->ReadFile(buf, sizeof buf, &done, nullptr), 0u);
  EXPECT_EQ(std::string(buf, done), "lo");
  EXPECT_EQ(port->ReadFile(buf, sizeof buf, &done, nullptr), 0u);
  EXPECT_EQ(done, 0u);
}

TEST_F(SerialPortTest, LineSettingsReadBackAsSetAndSpeedReachesTheTty) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  Dcb def;
  ASSERT_EQ(port->GetDefaultConfig(def), 0u);
  EXPECT_EQ(def.BaudRate, 9600u);
  EXPECT_EQ(def.ByteSize, 8);
  EXPECT_EQ(def.Parity, NOPARITY);
  EXPECT_EQ(m_pty->SlaveBaud(), 9600u);

  Dcb d;
  d.BaudRate = 19200;
  d.ByteSize = 7;
  d.Parity = MARKPARITY;
  d.fParity = true;
  d.StopBits = TWOSTOPBITS;
  d.fRtsControl = RTS_CONTROL_ENABLE;
  d.EvtChar = 0x0D;
  ASSERT_EQ(port->SetCommState(d), 0u);
  Dcb back;
  ASSERT_EQ(port->GetCommState(back), 0u);
  EXPECT_EQ(back.BaudRate, 19200u);
  EXPECT_EQ(back.ByteSize, 7);  // the pty drops these; the port keeps them
  EXPECT_EQ(back.Parity, MARKPARITY);
  EXPECT_EQ(back.StopBits, TWOSTOPBITS);
  EXPECT_EQ(back.EvtChar, 0x0D);
  EXPECT_EQ(m_pty->SlaveBaud(), 19200u);

  // Each refused block differs from the accepted one in a single field, so the refusal can come
  // only from that field.
  Dcb bad = d;
  bad.ByteSize = 9;
  EXPECT_EQ(port->SetCommState(bad), ERROR_INVALID_PARAMETER);
  bad = d;
  bad.BaudRate = 12345;
  EXPECT_EQ(port->SetCommState(bad), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(port->GetCommState(back), 0u);
  EXPECT_EQ(back.BaudRate, 19200u);  // a refused block changes nothing
}

TEST_F(SerialPortTest, LineFormatAPtyCannotCarryIsKeptAndTheLineStaysEightBitClean) {
  // One port, block after block: each step starts from what the one before left on the tty.
  // Steps that change only the format (parity, data bits, stop bits) or only that and the flow
  // characters are the ones the tty alone would refuse.
  struct Step {
    const char* name;
    uint32_t baud;
    uint8_t byteSize, parity, stopBits;
    char xon, xoff;
  } steps[] = {
      {"even parity, 7 bits", 9600, 7, EVENPARITY, ONESTOPBIT, 0x11, 0x13},
      {"odd parity", 9600, 8, ODDPARITY, ONESTOPBIT, 0x11, 0x13},
      {"7 bits, no parity", 9600, 7, NOPARITY, ONESTOPBIT, 0x11, 0x13},
      {"space parity, 2 stop bits", 9600, 8, SPACEPARITY, TWOSTOPBITS, 0x11, 0x13},
      {"new speed with even parity, 7 bits", 19200, 7, EVENPARITY, ONESTOPBIT, 0x11, 0x13},
      {"even parity, 7 bits, other flow characters", 19200, 7, EVENPARITY, ONESTOPBIT, 0x05, 0x06},
      {"back to no parity, 8 bits", 9600, 8, NOPARITY, ONESTOPBIT, 0x11, 0x13},
  };
  auto port = OpenPort();
  ASSERT_TRUE(port);
  std::vector<unsigned char> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  SetReadTimeouts(*port, 0, 0, 2000);
  // Order matters here: the sixth step repeats the speed, parity and size of the fifth and changes
  // only the flow characters, and the last one has to undo everything.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    Dcb d;
    d.BaudRate = s.baud;
    d.ByteSize = s.byteSize;
    d.Parity = s.parity;
    d.fParity = false;
    d.StopBits = s.stopBits;
    d.XonChar = s.xon;
    d.XoffChar = s.xoff;
    ASSERT_EQ(port->SetCommState(d), 0u);
    Dcb back;
    ASSERT_EQ(port->GetCommState(back), 0u);
    EXPECT_EQ(back.BaudRate, s.baud);
    EXPECT_EQ(back.ByteSize, s.byteSize);
    EXPECT_EQ(back.Parity, s.parity);
    EXPECT_EQ(back.StopBits, s.stopBits);
    EXPECT_EQ(back.XonChar, s.xon);
    EXPECT_EQ(back.XoffChar, s.xoff);
    EXPECT_EQ(m_pty->SlaveBaud(), s.baud);

    uint32_t done = 0;
    // The settings are kept for reading back while the data path stays at eight bits: 0xFF must
    // survive the steps with 7 data bits, and 0x11 and 0x13 must pass as data even where they are
    // the flow characters.
    ASSERT_EQ(port->WriteFile(all.data(), 256, &done, nullptr), 0u);
    EXPECT_EQ(done, 256u);
    std::vector<unsigned char> atDevice(256);
    ASSERT_EQ(m_pty->Read(atDevice.data(), 256, 2000), 256u);
    EXPECT_EQ(atDevice, all);
    ASSERT_TRUE(m_pty->Write(all.data(), all.size()));
    std::vector<unsigned char> atPort(256);
    ASSERT_EQ(port->ReadFile(atPort.data(), 256, &done, nullptr), 0u);
    EXPECT_EQ(done, 256u);
    EXPECT_EQ(atPort, all);
  }
}

// A pseudo terminal has no modem lines, so the RTS and DTR state read back here must be what the
// port itself remembers.
TEST_F(SerialPortTest, ModemLineCallsSucceedOnPtyAndReadBack) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  bool rts = true, dtr = true;
  ASSERT_EQ(port->GetModemControl(&rts, &dtr), 0u);
  EXPECT_FALSE(rts);  // the default block asks for both low
  EXPECT_FALSE(dtr);
  EXPECT_EQ(port->EscapeCommFunction(SETRTS), 0u);
  EXPECT_EQ(port->EscapeCommFunction(SETDTR), 0u);
  port->GetModemControl(&rts, &dtr);
  EXPECT_TRUE(rts);
  EXPECT_TRUE(dtr);
  EXPECT_EQ(port->EscapeCommFunction(CLRRTS), 0u);
  port->GetModemControl(&rts, &dtr);
  EXPECT_FALSE(rts);
  EXPECT_TRUE(dtr);
  uint32_t status = 99;
  EXPECT_EQ(port->GetCommModemStatus(&status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(port->EscapeCommFunction(77), ERROR_INVALID_PARAMETER);
}

TEST_F(SerialPortTest, SecondOpenOfABusyPortFailsAndClosedPortReopens) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  EXPECT_EQ(QueryPortPresence(3), PortPresence::Busy);
  // Three spellings of one port: the lower-case name with a colon and the device-path form must be
  // refused like the plain one.
  for (const char* name : {"COM3", "com3:", "\\\\.\\COM3"}) {
    std::unique_ptr<SerialPort> second;
    uint32_t e = SerialPort::Open(name, false, second);
    EXPECT_TRUE(e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED) << name << ": " << e;
    EXPECT_FALSE(second);
  }
  EXPECT_EQ(port->Close(), 0u);
  // Close succeeds once; after that the object still exists but its calls answer
  // ERROR_INVALID_HANDLE, and the port is free for a new one.
  EXPECT_EQ(port->Close(), ERROR_INVALID_HANDLE);
  uint32_t done = 0;
  EXPECT_EQ(port->WriteFile("x", 1, &done, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(QueryPortPresence(3), PortPresence::Present);
  auto again = OpenPort();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->WriteFile("ok", 2, &done, nullptr), 0u);
  char buf[2];
  EXPECT_EQ(m_pty->Read(buf, 2, 2000), 2u);
}

TEST_F(SerialPortTest, PurgeDropsWaitingInput) {
  auto port = OpenPort();
  ASSERT_TRUE(port);
  m_pty->Write("stale", 5);
  SetReadTimeouts(*port, 0, 0, 300);
  ComStat st;
  auto t0 = Clock::now();
  // The purge must not run before all five bytes have arrived, or late ones would be queued after
  // it and look like a failed purge.
  do {
    port->ClearCommError(nullptr, &st);
  } while (st.cbInQue < 5 && MsSince(t0) < 2000);
  EXPECT_EQ(port->PurgeComm(PURGE_RXCLEAR | PURGE_TXCLEAR), 0u);
  port->ClearCommError(nullptr, &st);
  EXPECT_EQ(st.cbInQue, 0u);
  char buf[5];
  uint32_t done = 9;
  EXPECT_EQ(port->ReadFile(buf, 5, &done, nullptr), 0u);
  EXPECT_EQ(done, 0u);
}

namespace {
// Answers for the fault hooks: zero lets the operation go on, another value is the error it fails
// with. The test changes the fields between calls, so one installed object serves several faults.
struct ScriptedFaults : SerialFaults {
  uint32_t open = 0, setup = 0, escape = 0, read = 0, lineErrors = 0;
  uint32_t OnOpen(int, const std::string&) override { return open; }
  uint32_t OnSetup(int) override { return setup; }
  // Only SETRTS is hit, so the test can show that CLRRTS still works while the fault is on.
  uint32_t OnEscape(int, uint32_t f) override { return f == SETRTS ? escape : 0; }
  uint32_t OnRead(int, uint32_t& ce) override {
    ce = lineErrors;
    return read;
  }
};
// Removes the hook when the scope ends, also when an ASSERT leaves the test early; otherwise later
// tests would call into a destroyed object.
struct FaultsInstalled {
  explicit FaultsInstalled(SerialFaults* f) { SetSerialFaults(f); }
  ~FaultsInstalled() { SetSerialFaults(nullptr); }
};
}  // namespace

TEST_F(SerialPortTest, FaultSeamMakesOperationsFail) {
  ScriptedFaults faults;
  FaultsInstalled installed(&faults);
  // Declared last and so destroyed first: the port closes while the hooks and the object behind
  // them still exist.
  std::unique_ptr<SerialPort> port;
  faults.open = ERROR_ACCESS_DENIED;
  EXPECT_EQ(SerialPort::Open("COM3", false, port), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(port);
  faults.open = 0;
  port = OpenPort();
  ASSERT_TRUE(port);

  faults.setup = ERROR_GEN_FAILURE;
  Dcb d;
  EXPECT_EQ(port->SetCommState(d), ERROR_GEN_FAILURE);
  EXPECT_EQ(port->SetupComm(1024, 1024), ERROR_GEN_FAILURE);
  faults.setup = 0;

  faults.escape = ERROR_GEN_FAILURE;
  EXPECT_EQ(port->EscapeCommFunction(SETRTS), ERROR_GEN_FAILURE);
  EXPECT_EQ(port->EscapeCommFunction(CLRRTS), 0u);
  faults.escape = 0;

  faults.lineErrors = CE_FRAME;
  faults.read = ERROR_GEN_FAILURE;
  char buf[4];
  uint32_t done = 0;
  // The read fails, but the framing error it met is kept until ClearCommError fetches it; the
  // second fetch finds it gone.
  EXPECT_EQ(port->ReadFile(buf, 4, &done, nullptr), ERROR_GEN_FAILURE);
  faults.read = 0;
  faults.lineErrors = 0;
  uint32_t errors = 0;
  EXPECT_EQ(port->ClearCommError(&errors, nullptr), 0u);
  EXPECT_EQ(errors, CE_FRAME);
  EXPECT_EQ(port->ClearCommError(&errors, nullptr), 0u);
  EXPECT_EQ(errors, 0u);  // taken by the first call
}

namespace {
// The listing opens a descriptor of its own, which appears in it. By the time of the erase the
// iterator is gone, so fcntl fails for that number and it is dropped.
std::set<int> OpenDescriptors() {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  std::erase_if(fds, [](int fd) { return fcntl(fd, F_GETFD) < 0; });  // the listing's own
  return fds;
}
}  // namespace

TEST_F(SerialPortTest, EveryDescriptorIsCloseOnExec) {
  const std::set<int> before = OpenDescriptors();  // inherited ones are not ours to judge
  auto port = OpenPort(true);
  ASSERT_TRUE(port);
  Event ev(true, false);
  SerialOverlapped ov;
  ov.hEvent = &ev;
  port->SetCommMask(EV_RXCHAR);
  uint32_t events = 0;
  ASSERT_EQ(port->WaitCommEvent(&events, &ov), ERROR_IO_PENDING);  // worker and its eventfd live
  int checked = 0;
  for (int fd : OpenDescriptors()) {
    if (before.count(fd)) continue;
    int flags = fcntl(fd, F_GETFD);
    if (flags < 0) continue;  // the listing's own descriptor, closed meanwhile
    ++checked;
    // Without the flag a program started with exec would inherit the descriptor and could keep the
    // tty open after this process closes it.
    EXPECT_TRUE(flags & FD_CLOEXEC) << "fd " << fd;
  }
  EXPECT_GE(checked, 2);  // tty and epoll at least
  port->CancelIo();
  // ev, ov and events are declared after port and destroyed before it, so the wait has to be over
  // before the test returns.
  EXPECT_EQ(port->GetOverlappedResult(&ov, nullptr, true), ERROR_OPERATION_ABORTED);
}

// Several errno values share one number: ENOENT, ENODEV and ENXIO give 2, EACCES and EPERM give 5,
// and EBUSY gives 32 like EWOULDBLOCK.
TEST(SerialErrors, ErrnoMapsToTheProgramsNumbers) {
  struct Case {
    int err;
    uint32_t want;
  } cases[] = {{0, 0},          {ENOENT, 2},  {ENODEV, 2},        {ENXIO, 2},  {EACCES, 5},
               {EPERM, 5},      {EBADF, 6},   {EBUSY, 32},        {EWOULDBLOCK, 32},
               {EIO, 31},       {EINVAL, 87}, {ETIMEDOUT, 1460}};
  for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.err), c.want) << c.err;
}
