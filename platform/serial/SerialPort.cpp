#include "serial/SerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/PortMap.h"
#include "serial/SerialErrors.h"
#include "serial/SerialFaults.h"
#include "sync/Event.h"

namespace plat {

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHangupRecheckMs = 200;  // a read after a reported hang-up looks at the line this often
constexpr int kModemRecheckMs = 100;   // modem-line events are looked for this often
constexpr int kTxEmptyRecheckMs = 20;  // EV_TXEMPTY: output queue looked at this often while full
constexpr size_t kMaxWorkers = 8;

bool BaudToSpeed(uint32_t baud, speed_t& speed) {
  static const std::pair<uint32_t, speed_t> table[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},
      {150, B150},       {200, B200},       {300, B300},       {600, B600},
      {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
      {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}};
  for (const auto& [b, s] : table) {
    if (b == baud) {
      speed = s;
      return true;
    }
  }
  return false;
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left);
}

int MinTimeout(int a, int b) {  // -1 is "no limit"
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

struct SerialOverlapped::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool pending = false;
  uint32_t error = 0;
  uint32_t done = 0;
};

struct SerialPort::Impl {
  enum class Kind { Read, Write, Event };
  struct Waiter {
    Kind kind;
    int efd = -1;
    bool cancelled = false;
    bool maskChanged = false;
    bool woken = false;  // Wake wrote to efd: it is drained before the descriptor is used again
  };

  int fd = -1;
  int epfd = -1;
  int com = 0;
  std::string device;
  bool overlapped = false;
  bool isPty = false;

  mutable std::mutex mutex;
  std::condition_variable idle;  // activeOps fell
  bool closed = false;
  int activeOps = 0;
  std::vector<Waiter*> waiters;
  // Wake-up descriptors kept for the port's life: an operation takes one from here and gives it
  // back drained, so no operation makes or closes a descriptor of its own. There are as many as
  // operations have ever been under way at once (a reader, a writer, an event wait: a few).
  std::vector<int> spareWakeFds;
  // Raised by CancelIo and Close. Every read, write and event wait takes the value when it is
  // issued and is aborted when it finds a newer one, wherever it is then: in the queue, taken up
  // by a worker, or registered as a waiter (CancelWaiters reaches it there).
  uint64_t cancelGeneration = 0;

  Dcb dcb;
  CommTimeouts timeouts;
  uint32_t mask = 0;
  bool eventWaitActive = false;
  bool modemLines = true;  // false once the tty refused a modem-line call (pseudo-terminal)
  bool rts = false, dtr = false;
  uint32_t lineErrors = 0;  // CE_* flags not yet taken by ClearCommError
  uint32_t pendingEvents = 0;  // events found outside a wait (fault seam), for the next wait
  serial_icounter_struct counts{};
  bool haveCounts = false;
  bool noCounts = false;  // the driver keeps no error counters (a pseudo-terminal): not asked again
  bool hangupReported = false;
  bool hupSeen = false;
  uint64_t consumed = 0;     // bytes taken from the input by reads or dropped by purges
  uint64_t arrivedSeen = 0;  // Arrived() when the last event wait returned  // the event wait saw the hang-up edge; it reports it when input is drained
  bool txPending = false;
  std::deque<unsigned char> stash;  // input the event wait took to look for the event character

  // Workers for overlapped operations.
  std::vector<std::thread> workers;
  std::deque<std::function<void()>> jobs;
  std::condition_variable jobReady;
  size_t idleWorkers = 0;
  bool stopping = false;

  // ---- waiting -----------------------------------------------------------------------------

  // One blocking operation: registered so that others can wake it through its eventfd.
  // `generation` is the cancel generation the operation was issued in: when a CancelIo came
  // since, the operation is not registered and error() is 995. The check and the registration
  // share one lock with CancelIo, so a cancel either sees the waiter or is seen here.
  class Op {
   public:
    Op(Impl& impl, Kind kind, uint64_t generation) : m_impl(impl) {
      m_waiter.kind = kind;
      std::lock_guard<std::mutex> lock(impl.mutex);
      if (impl.closed) return;
      if (generation != impl.cancelGeneration) {
        m_error = ERROR_OPERATION_ABORTED;
        return;
      }
      if (!impl.spareWakeFds.empty()) {
        m_waiter.efd = impl.spareWakeFds.back();
        impl.spareWakeFds.pop_back();
      } else {
        m_waiter.efd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_waiter.efd < 0) {
          m_error = ErrorFromErrno(errno);
          return;
        }
      }
      impl.waiters.push_back(&m_waiter);
      ++impl.activeOps;
      m_ok = true;
    }
    ~Op() {
      if (!m_ok) return;
      std::lock_guard<std::mutex> lock(m_impl.mutex);
      auto& w = m_impl.waiters;
      w.erase(std::remove(w.begin(), w.end(), &m_waiter), w.end());
      // Out of the list, nobody wakes it any more: a wake it did not take is taken now.
      if (m_waiter.woken) {
        uint64_t v;
        ssize_t n = ::read(m_waiter.efd, &v, sizeof v);
        (void)n;
      }
      m_impl.spareWakeFds.push_back(m_waiter.efd);
      if (--m_impl.activeOps == 0) m_impl.idle.notify_all();
    }
    bool ok() const { return m_ok; }
    uint32_t error() const { return m_error ? m_error : ERROR_INVALID_HANDLE; }
    Waiter& waiter() { return m_waiter; }
    bool cancelled() {
      std::lock_guard<std::mutex> lock(m_impl.mutex);
      return m_waiter.cancelled;
    }
    // Polls the eventfd and, when fd >= 0, the tty for `events`. 1: the tty is ready (revents
    // filled), 0: time-out, -1: woken by another thread.
    int Poll(int fd, short events, int timeoutMs, short* revents) {
      pollfd p[2] = {{m_waiter.efd, POLLIN, 0}, {fd, events, 0}};
      for (;;) {
        int r = ::poll(p, fd >= 0 ? 2 : 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return 0;
        if (p[0].revents) {
          uint64_t v;
          ssize_t n = ::read(m_waiter.efd, &v, sizeof v);
          (void)n;
          return -1;
        }
        if (revents) *revents = p[1].revents;
        return 1;
      }
    }

   private:
    Impl& m_impl;
    Waiter m_waiter;
    bool m_ok = false;
    uint32_t m_error = 0;
  };

  // Caller holds mutex.
  void Wake(Waiter* w) {
    w->woken = true;
    uint64_t one = 1;
    ssize_t n = ::write(w->efd, &one, sizeof one);
    (void)n;
  }
  void CancelWaiters(bool reads, bool writes, bool events) {
    for (Waiter* w : waiters) {
      bool hit = (w->kind == Kind::Read && reads) || (w->kind == Kind::Write && writes) ||
                 (w->kind == Kind::Event && events);
      if (hit) {
        w->cancelled = true;
        Wake(w);
      }
    }
  }

  // ---- line state --------------------------------------------------------------------------

  uint32_t SetModemLine(int bit, bool on) {
    bool& kept = (bit == TIOCM_RTS) ? rts : dtr;
    if (modemLines) {
      int b = bit;
      if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &b) != 0) {
        int err = errno;
        if (!(isPty && (err == ENOTTY || err == EINVAL))) return ErrorFromErrno(err);
        modemLines = false;  // a pseudo-terminal: the object keeps the state
      }
    }
    kept = on;
    return ERROR_SUCCESS;
  }

  uint32_t ApplyDcb(const Dcb& d) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return ErrorFromErrno(errno);
    const termios held = t;
    speed_t speed;
    if (!BaudToSpeed(d.BaudRate, speed)) return ERROR_INVALID_PARAMETER;
    if (d.ByteSize < 5 || d.ByteSize > 8 || d.Parity > SPACEPARITY || d.StopBits > TWOSTOPBITS ||
        d.fDtrControl > DTR_CONTROL_HANDSHAKE || d.fRtsControl > RTS_CONTROL_TOGGLE)
      return ERROR_INVALID_PARAMETER;
    ::cfmakeraw(&t);
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[d.ByteSize - 5];
    switch (d.Parity) {
      case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: t.c_cflag |= PARENB; break;
      case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    if (d.Parity != NOPARITY && d.fParity) t.c_iflag |= INPCK;
    if (d.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;  // 1.5 with five data bits, else 2
    if (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    if (d.fOutX) t.c_iflag |= IXON;
    if (d.fInX) t.c_iflag |= IXOFF;
    t.c_cc[VSTART] = static_cast<cc_t>(d.XonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(d.XoffChar);
    // VMIN 1: a non-blocking read without data fails with EAGAIN, so 0 means end of line.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
      int err = errno;
      if (!isPty || err != EINVAL) return ErrorFromErrno(err);
      // A pseudo-terminal has no line format: it stays at 8 data bits without parity whatever it
      // is asked, and when that was all the block changed, tcsetattr finds nothing applied and
      // fails with EINVAL. The object keeps the format it was given (GetCommState returns it);
      // the tty gets the rest of the block with the format it holds.
      constexpr tcflag_t kFormat = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
      t.c_cflag = (t.c_cflag & ~kFormat) | (held.c_cflag & kFormat);
      if (::tcsetattr(fd, TCSANOW, &t) != 0) return ErrorFromErrno(errno);
    }
    uint32_t e = SetModemLine(TIOCM_DTR, d.fDtrControl != DTR_CONTROL_DISABLE);
    if (e == 0)
      e = SetModemLine(TIOCM_RTS, d.fRtsControl == RTS_CONTROL_ENABLE ||
                                      d.fRtsControl == RTS_CONTROL_HANDSHAKE);
    return e;
  }

  // New line errors from the driver's counters, as CE_* flags (0 where the driver keeps none).
  // Caller holds mutex.
  uint32_t CollectLineErrors(bool* brk) {
    if (noCounts) return 0;
    serial_icounter_struct now{};
    if (::ioctl(fd, TIOCGICOUNT, &now) != 0) {
      if (errno == ENOTTY || errno == EINVAL) noCounts = true;
      return 0;
    }
    uint32_t ce = 0;
    if (haveCounts) {
      if (now.frame != counts.frame) ce |= CE_FRAME;
      if (now.overrun != counts.overrun) ce |= CE_OVERRUN;
      if (now.parity != counts.parity) ce |= CE_RXPARITY;
      if (now.buf_overrun != counts.buf_overrun) ce |= CE_RXOVER;
      if (now.brk != counts.brk) {
        ce |= CE_BREAK;
        if (brk) *brk = true;
      }
    }
    counts = now;
    haveCounts = true;
    lineErrors |= ce;
    return ce;
  }

  uint32_t InQueue() const {
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) n = 0;
    return static_cast<uint32_t>(n) + static_cast<uint32_t>(stash.size());
  }

  // All bytes received since open. Caller holds mutex.
  uint64_t Arrived() const { return consumed + InQueue(); }

  // Whether the line is still hung up, after a reported hang-up; re-arms the report when not.
  // Caller holds mutex.
  void RecheckHangup() {
    if (!hangupReported) return;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR))) hangupReported = false;
  }

  // Reports a hang-up once: 31 the first time, 0 (quiet line) after that.
  uint32_t Hangup() {
    std::lock_guard<std::mutex> lock(mutex);
    if (hangupReported) return ERROR_SUCCESS;
    hangupReported = true;
    return ERROR_GEN_FAILURE;
  }

  uint32_t ReadFault() {
    SerialFaults* f = GetSerialFaults();
    if (!f) return 0;
    uint32_t ce = 0;
    uint32_t e = f->OnRead(com, ce);
    if (ce) {
      std::lock_guard<std::mutex> lock(mutex);
      lineErrors |= ce;
      pendingEvents |= EV_ERR;
    }
    return e;
  }

  // ---- the operations (blocking forms; the overlapped ones run them on a worker) -----------

  // mayBlock=false: complete only when the result is there now, else ERROR_IO_PENDING untouched.
  uint32_t DoRead(unsigned char* buf, uint32_t count, uint32_t* done, bool mayBlock, bool onWorker,
                  uint64_t generation) {
    *done = 0;
    CommTimeouts to;
    {
      std::lock_guard<std::mutex> lock(mutex);
      to = timeouts;
      if (!mayBlock) {
        bool atOnce = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                      to.ReadTotalTimeoutConstant == 0;
        bool firstByte = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutConstant > 0 &&
                         (to.ReadTotalTimeoutMultiplier == 0 ||
                          to.ReadTotalTimeoutMultiplier == MAXDWORD);
        // A read that returns at once never waits: the driver need not be asked what it holds.
        if (!atOnce) {
          uint32_t q = InQueue();
          if (!(q >= count || (firstByte && q > 0))) return ERROR_IO_PENDING;
        }
      }
    }
    Op op(*this, Kind::Read, generation);
    if (!op.ok()) return onWorker ? ERROR_OPERATION_ABORTED : op.error();
    if (count == 0) return ERROR_SUCCESS;

    const bool atOnce = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutMultiplier == 0 &&
                        to.ReadTotalTimeoutConstant == 0;
    const bool firstByte = to.ReadIntervalTimeout == MAXDWORD && to.ReadTotalTimeoutConstant > 0 &&
                           to.ReadTotalTimeoutConstant != MAXDWORD &&
                           (to.ReadTotalTimeoutMultiplier == 0 ||
                            to.ReadTotalTimeoutMultiplier == MAXDWORD);
    const bool interval = !firstByte && !atOnce && to.ReadIntervalTimeout != 0 &&
                          to.ReadIntervalTimeout != MAXDWORD;
    const auto start = Clock::now();
    bool hasTotal = false;
    Clock::time_point totalDeadline;
    if (firstByte) {
      hasTotal = true;
      totalDeadline = start + std::chrono::milliseconds(to.ReadTotalTimeoutConstant);
    } else if (!atOnce &&
               (to.ReadTotalTimeoutMultiplier != 0 || to.ReadTotalTimeoutConstant != 0)) {
      hasTotal = true;
      uint64_t total = static_cast<uint64_t>(to.ReadTotalTimeoutMultiplier) * count +
                       to.ReadTotalTimeoutConstant;
      totalDeadline = start + std::chrono::milliseconds(total);
    }
    Clock::time_point lastByte = start;

    uint32_t got = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      while (got < count && !stash.empty()) {
        buf[got++] = stash.front();
        stash.pop_front();
        ++consumed;
      }
      RecheckHangup();
    }
    for (;;) {
      bool quiet = false;  // the line is hung up and that was reported already
      {
        std::lock_guard<std::mutex> lock(mutex);
        quiet = hangupReported;
      }
      if (got < count) {
        ssize_t n;
        int readErr;
        {
          std::lock_guard<std::mutex> lock(mutex);  // the read and its count go together
          n = ::read(fd, buf + got, count - got);
          readErr = errno;
          if (n > 0) consumed += static_cast<uint64_t>(n);
        }
        errno = readErr;
        if (n > 0) {
          got += static_cast<uint32_t>(n);
          lastByte = Clock::now();
          if (quiet) {
            std::lock_guard<std::mutex> lock(mutex);
            hangupReported = false;
          }
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        bool hung = (n == 0) || errno == EIO;
        if (n < 0 && !hung && errno != EAGAIN) {
          *done = got;
          return ErrorFromErrno(errno);
        }
        if (hung) {
          if (got > 0) {
            *done = got;
            return ERROR_SUCCESS;  // the hang-up is reported by the next call
          }
          if (Hangup() != 0) return ERROR_GEN_FAILURE;
          quiet = true;
        } else if (quiet) {
          std::lock_guard<std::mutex> lock(mutex);
          hangupReported = false;  // the line is back
          quiet = false;
        }
      }
      *done = got;
      if (got >= count || atOnce || (firstByte && got > 0)) return ERROR_SUCCESS;
      int wait = -1;
      if (hasTotal) wait = RemainingMs(totalDeadline);
      if (interval && got > 0)
        wait = MinTimeout(wait, RemainingMs(lastByte + std::chrono::milliseconds(
                                                           to.ReadIntervalTimeout)));
      if (wait == 0) return ERROR_SUCCESS;
      short rev = 0;
      int r = quiet ? op.Poll(-1, 0, MinTimeout(wait, kHangupRecheckMs), nullptr)
                    : op.Poll(fd, POLLIN, wait, &rev);
      if (r < 0 && op.cancelled()) return ERROR_OPERATION_ABORTED;
    }
  }

  uint32_t DoWrite(const unsigned char* buf, uint32_t count, uint32_t* done, bool mayBlock,
                   bool onWorker, uint64_t generation) {
    *done = 0;
    Op op(*this, Kind::Write, generation);
    if (!op.ok()) return onWorker ? ERROR_OPERATION_ABORTED : op.error();
    CommTimeouts to;
    {
      std::lock_guard<std::mutex> lock(mutex);
      to = timeouts;
      txPending = true;
    }
    bool hasTotal = to.WriteTotalTimeoutMultiplier != 0 || to.WriteTotalTimeoutConstant != 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(
                                       static_cast<uint64_t>(to.WriteTotalTimeoutMultiplier) * count +
                                       to.WriteTotalTimeoutConstant);
    uint32_t sent = 0;
    while (sent < count) {
      ssize_t n = ::write(fd, buf + sent, count - sent);
      if (n > 0) {
        sent += static_cast<uint32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) {
        *done = sent;
        return ErrorFromErrno(errno);
      }
      if (!mayBlock) {
        *done = sent;
        return ERROR_IO_PENDING;
      }
      int wait = hasTotal ? RemainingMs(deadline) : -1;
      if (wait == 0) break;  // timed out: success with fewer bytes, as the programs expect
      short rev = 0;
      int r = op.Poll(fd, POLLOUT, wait, &rev);
      if (r < 0 && op.cancelled()) {
        *done = sent;
        return ERROR_OPERATION_ABORTED;
      }
      if (r > 0 && (rev & (POLLHUP | POLLERR)) && !(rev & POLLOUT)) {
        *done = sent;
        return ERROR_GEN_FAILURE;
      }
    }
    *done = sent;
    return ERROR_SUCCESS;
  }

  uint32_t DoWaitEvent(uint32_t* events, bool mayBlock, bool onWorker, uint64_t generation) {
    *events = 0;
    Op op(*this, Kind::Event, generation);
    if (!op.ok()) return onWorker ? ERROR_OPERATION_ABORTED : op.error();
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (mask == 0) return ERROR_INVALID_PARAMETER;
      if (eventWaitActive && mayBlock) return ERROR_INVALID_PARAMETER;
      eventWaitActive = true;
      RecheckHangup();
    }
    struct Clear {
      Impl& i;
      bool settle = true;  // the wait returned: what arrived so far counts as reported
      bool counted = false;  // ... and that is `arrived`, counted as the wait found its events
      uint64_t arrived = 0;
      ~Clear() {
        std::lock_guard<std::mutex> lock(i.mutex);
        i.eventWaitActive = false;
        if (settle) i.arrivedSeen = counted ? arrived : i.Arrived();
      }
    } clear{*this};
    int lastModem = -1;
    for (;;) {
      uint32_t found = 0;
      uint32_t m;
      bool modemWatch, txWatch;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (op.waiter().cancelled) return ERROR_OPERATION_ABORTED;  // before it looked at all
        m = mask;
        found |= pendingEvents & m;
        pendingEvents = 0;
        bool brk = false;
        if (CollectLineErrors(&brk)) found |= EV_ERR & m;
        if (brk) found |= EV_BREAK & m;
        modemWatch = modemLines && (m & (EV_CTS | EV_DSR | EV_RLSD | EV_RING));
        if (modemWatch) {
          int status = 0;
          if (::ioctl(fd, TIOCMGET, &status) == 0) {
            if (lastModem >= 0) {
              int changed = status ^ lastModem;
              if (changed & TIOCM_CTS) found |= EV_CTS & m;
              if (changed & TIOCM_DSR) found |= EV_DSR & m;
              if (changed & TIOCM_CD) found |= EV_RLSD & m;
              if ((lastModem & TIOCM_RI) && !(status & TIOCM_RI)) found |= EV_RING & m;
            }
            lastModem = status;
          } else {
            modemWatch = false;
          }
        }
        txWatch = (m & EV_TXEMPTY) && txPending;
        if (txWatch) {
          int out = 0;
          if (::ioctl(fd, TIOCOUTQ, &out) == 0 && out == 0) {
            found |= EV_TXEMPTY;
            txPending = false;
            txWatch = false;
          }
        }
      }
      // Input that arrived since the last look (edge-triggered, so each arrival counts once).
      // The edge-triggered epoll only wakes us (and tells of a hang-up); whether bytes arrived
      // since the last wait returned is told by the count of all bytes received so far.
      epoll_event ev{};
      int n = ::epoll_wait(epfd, &ev, 1, 0);
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (n == 1 && (ev.events & (EPOLLHUP | EPOLLERR))) hupSeen = true;
        clear.arrived = Arrived();
        if (clear.arrived > arrivedSeen) {
          found |= EV_RXCHAR & m;
          if (m & EV_RXFLAG) {
            // Take the new bytes into our own queue to look for the event character.
            unsigned char tmp[4096];
            ssize_t r;
            while ((r = ::read(fd, tmp, sizeof tmp)) > 0) {
              for (ssize_t i = 0; i < r; ++i) {
                stash.push_back(tmp[i]);
                if (tmp[i] == static_cast<unsigned char>(dcb.EvtChar)) found |= EV_RXFLAG;
              }
            }
          }
        }
      }
      if (hupSeen && !found) {
        // Reported once the input is drained; the edge does not come again.
        std::lock_guard<std::mutex> lock(mutex);
        if (InQueue() == 0) {
          hupSeen = false;
          if (!hangupReported) {
            hangupReported = true;
            return ERROR_GEN_FAILURE;
          }
        }
      }
      if (found) {
        *events = found;
        clear.counted = true;
        return ERROR_SUCCESS;
      }
      if (!mayBlock) {
        clear.settle = false;
        return ERROR_IO_PENDING;
      }
      int wait = -1;
      if (modemWatch) wait = kModemRecheckMs;
      if (txWatch) wait = MinTimeout(wait, kTxEmptyRecheckMs);
      int r = op.Poll(epfd, POLLIN, wait, nullptr);
      if (r < 0) {
        std::lock_guard<std::mutex> lock(mutex);
        if (op.waiter().cancelled) return ERROR_OPERATION_ABORTED;
        if (op.waiter().maskChanged) return ERROR_SUCCESS;
      }
    }
  }

  // ---- overlapped --------------------------------------------------------------------------

  void WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      ++idleWorkers;
      jobReady.wait(lock, [&] { return stopping || !jobs.empty(); });
      --idleWorkers;
      if (jobs.empty()) return;  // stopping
      auto job = std::move(jobs.front());
      jobs.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  static void Complete(const std::shared_ptr<SerialOverlapped::State>& st, Event* ev,
                       uint32_t error, uint32_t done) {
    // The event is set before the record's lock is let go: a caller may free its event as soon
    // as GetOverlappedResult or its wait on the event returns, so nothing touches it after that.
    std::lock_guard<std::mutex> lock(st->mutex);
    st->error = error;
    st->done = done;
    st->pending = false;
    if (ev) ev->Set();
    st->cv.notify_all();
  }

  // Starts an overlapped operation: `op(done, mayBlock, onWorker)`, issued in cancel generation
  // `generation` (fn passes it on to its Op). Completes at once when the operation can (returns
  // 0), else queues it for a worker (returns 997).
  // `fn` is kept (moved into the worker's job) only when the operation has to wait, so an
  // operation that completes at once costs no allocation.
  template <class Fn>
  uint32_t Start(SerialOverlapped* ov, uint64_t generation, Fn fn) {
    if (!ov->state) ov->state = std::make_shared<SerialOverlapped::State>();
    auto st = ov->state;
    {
      std::lock_guard<std::mutex> lock(st->mutex);
      if (st->pending) return ERROR_INVALID_PARAMETER;
      st->pending = true;
    }
    Event* ev = ov->hEvent;
    if (ev) ev->Reset();
    uint32_t done = 0;
    uint32_t e = fn(done, false, false);
    if (e != ERROR_IO_PENDING) {
      Complete(st, ev, e, done);
      return e;
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) {
      Complete(st, ev, ERROR_OPERATION_ABORTED, 0);
      return ERROR_INVALID_HANDLE;
    }
    jobs.push_back([this, st, ev, fn = std::move(fn), generation, done]() mutable {
      uint32_t more = 0;
      uint32_t err;
      {
        std::unique_lock<std::mutex> lock(mutex);
        err = (generation != cancelGeneration || closed) ? ERROR_OPERATION_ABORTED : 0;
      }
      if (err == 0) err = fn(more, true, true);
      Complete(st, ev, err, done + more);
    });
    if (idleWorkers == 0 && workers.size() < kMaxWorkers)
      workers.emplace_back([this] { WorkerLoop(); });
    jobReady.notify_one();
    return ERROR_IO_PENDING;
  }
};

// ---- SerialPort ------------------------------------------------------------------------------

SerialPort::SerialPort() : m(std::make_unique<Impl>()) {}

SerialPort::~SerialPort() { Close(); }

uint32_t SerialPort::Open(const std::string& name, bool overlapped,
                          std::unique_ptr<SerialPort>& port) {
  port.reset();
  int com = ParseComName(name);
  if (com <= 0) return ERROR_FILE_NOT_FOUND;
  std::string device = ResolveComPort(com);
  if (device.empty()) return ERROR_FILE_NOT_FOUND;
  if (SerialFaults* f = GetSerialFaults())
    if (uint32_t e = f->OnOpen(com, device)) return e;

  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ErrorFromErrno(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(err);
  }
  if (!::isatty(fd)) {
    ::close(fd);
    return ERROR_FILE_NOT_FOUND;  // not a serial device
  }
  std::unique_ptr<SerialPort> p(new SerialPort());
  Impl& i = *p->m;
  i.fd = fd;
  i.com = com;
  i.device = device;
  i.overlapped = overlapped;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
    unsigned maj = major(st.st_rdev);
    i.isPty = maj >= 136 && maj <= 143;  // Unix98 pseudo-terminal slaves
  }
  ::ioctl(fd, TIOCEXCL);  // keeps other (non-root) openers out; cleared again on close
  i.epfd = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLET;
  if (i.epfd < 0 || ::epoll_ctl(i.epfd, EPOLL_CTL_ADD, fd, &ev) != 0) {
    uint32_t e = ErrorFromErrno(errno);
    return e;  // p's destructor closes
  }
  {
    std::lock_guard<std::mutex> lock(i.mutex);
    if (uint32_t e = i.ApplyDcb(i.dcb)) return e;
    i.CollectLineErrors(nullptr);
    i.lineErrors = 0;
  }
  port = std::move(p);
  return ERROR_SUCCESS;
}

uint32_t SerialPort::Close() {
  std::vector<std::thread> workers;
  {
    std::unique_lock<std::mutex> lock(m->mutex);
    if (m->closed) return m->fd < 0 ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    m->closed = true;
    ++m->cancelGeneration;
    m->CancelWaiters(true, true, true);
    m->stopping = true;
    m->jobReady.notify_all();
    workers.swap(m->workers);
  }
  for (auto& t : workers) {
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
  std::unique_lock<std::mutex> lock(m->mutex);
  m->idle.wait(lock, [&] { return m->activeOps == 0; });
  for (int efd : m->spareWakeFds) ::close(efd);
  m->spareWakeFds.clear();
  if (m->epfd >= 0) ::close(m->epfd);
  if (m->fd >= 0) {
    ::ioctl(m->fd, TIOCNXCL);
    ::close(m->fd);
  }
  m->epfd = -1;
  m->fd = -1;
  return ERROR_SUCCESS;
}

bool SerialPort::IsOverlapped() const { return m->overlapped; }

#define PORT_GUARD()                                    \
  std::lock_guard<std::mutex> lock(m->mutex);           \
  if (m->closed) return ERROR_INVALID_HANDLE

// For the reads, writes and event waits: the cancel generation they are issued in.
#define PORT_GUARD_GENERATION(generation) \
  uint64_t generation;                    \
  {                                       \
    PORT_GUARD();                         \
    generation = m->cancelGeneration;     \
  }

uint32_t SerialPort::GetCommState(Dcb& dcb) const {
  PORT_GUARD();
  dcb = m->dcb;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetCommState(const Dcb& dcb) {
  if (SerialFaults* f = GetSerialFaults())
    if (uint32_t e = f->OnSetup(m->com)) return e;
  PORT_GUARD();
  uint32_t e = m->ApplyDcb(dcb);
  if (e == ERROR_SUCCESS) {
    m->dcb = dcb;
  } else if (e != ERROR_INVALID_PARAMETER) {
    m->ApplyDcb(m->dcb);  // back to the settings the port had
  }
  return e;
}

uint32_t SerialPort::GetCommTimeouts(CommTimeouts& t) const {
  PORT_GUARD();
  t = m->timeouts;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetCommTimeouts(const CommTimeouts& t) {
  PORT_GUARD();
  if (t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutConstant == MAXDWORD &&
      t.ReadTotalTimeoutMultiplier == MAXDWORD)
    return ERROR_INVALID_PARAMETER;
  m->timeouts = t;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetupComm(uint32_t, uint32_t) {
  if (SerialFaults* f = GetSerialFaults())
    if (uint32_t e = f->OnSetup(m->com)) return e;
  PORT_GUARD();
  return ERROR_SUCCESS;  // the tty's queues have fixed sizes
}

uint32_t SerialPort::GetDefaultConfig(Dcb& dcb) const {
  dcb = Dcb();
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetCommMask(uint32_t mask) {
  PORT_GUARD();
  m->mask = mask;
  for (auto* w : m->waiters) {
    if (w->kind == Impl::Kind::Event) {
      w->maskChanged = true;
      m->Wake(w);
    }
  }
  return ERROR_SUCCESS;
}

uint32_t SerialPort::GetCommMask(uint32_t& mask) const {
  PORT_GUARD();
  mask = m->mask;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::WaitCommEvent(uint32_t* events, SerialOverlapped* ov) {
  if (!events) return ERROR_INVALID_PARAMETER;
  *events = 0;  // also what a wait cancelled before it began reports
  PORT_GUARD_GENERATION(generation);
  if (uint32_t e = m->ReadFault()) return e;
  if (!m->overlapped || !ov) return m->DoWaitEvent(events, true, false, generation);
  {
    std::lock_guard<std::mutex> lock(m->mutex);
    if (m->eventWaitActive || m->mask == 0) return ERROR_INVALID_PARAMETER;
  }
  return m->Start(ov, generation, [this, events, generation](uint32_t& done, bool mayBlock,
                                                             bool onWorker) {
    done = 0;
    uint32_t got = 0;
    uint32_t e = m->DoWaitEvent(&got, mayBlock, onWorker, generation);
    if (e != ERROR_IO_PENDING) *events = got;
    return e;
  });
}

uint32_t SerialPort::ReadFile(void* buffer, uint32_t count, uint32_t* done, SerialOverlapped* ov) {
  uint32_t dummy = 0;
  if (!done) done = &dummy;
  *done = 0;
  if (!buffer && count) return ERROR_INVALID_PARAMETER;
  PORT_GUARD_GENERATION(generation);
  if (uint32_t e = m->ReadFault()) return e;
  auto* buf = static_cast<unsigned char*>(buffer);
  if (!m->overlapped || !ov) return m->DoRead(buf, count, done, true, false, generation);
  uint32_t e = m->Start(ov, generation, [this, buf, count, generation](uint32_t& n, bool mayBlock,
                                                                       bool onWorker) {
    return m->DoRead(buf, count, &n, mayBlock, onWorker, generation);
  });
  if (e == ERROR_SUCCESS) *done = ov->state->done;
  return e;
}

uint32_t SerialPort::WriteFile(const void* buffer, uint32_t count, uint32_t* done,
                               SerialOverlapped* ov) {
  uint32_t dummy = 0;
  if (!done) done = &dummy;
  *done = 0;
  if (!buffer && count) return ERROR_INVALID_PARAMETER;
  PORT_GUARD_GENERATION(generation);
  auto* buf = static_cast<const unsigned char*>(buffer);
  if (!m->overlapped || !ov) return m->DoWrite(buf, count, done, true, false, generation);
  // A first attempt without blocking; what is left goes to a worker (the job carries `offset`).
  uint32_t e = m->Start(ov, generation, [this, buf, count, offset = uint32_t{0}, generation](
                                            uint32_t& n, bool mayBlock, bool onWorker) mutable {
    uint32_t sent = 0;
    uint32_t r = m->DoWrite(buf + offset, count - offset, &sent, mayBlock, onWorker, generation);
    offset += sent;
    n = sent;
    return r;
  });
  if (e == ERROR_SUCCESS) *done = ov->state->done;
  return e;
}

uint32_t SerialPort::GetOverlappedResult(SerialOverlapped* ov, uint32_t* done, bool wait) {
  if (!ov || !ov->state) return ERROR_INVALID_PARAMETER;
  auto st = ov->state;
  std::unique_lock<std::mutex> lock(st->mutex);
  if (st->pending && !wait) return ERROR_IO_INCOMPLETE;
  st->cv.wait(lock, [&] { return !st->pending; });
  if (done) *done = st->done;
  return st->error;
}

uint32_t SerialPort::CancelIo() {
  PORT_GUARD();
  ++m->cancelGeneration;
  m->CancelWaiters(true, true, true);
  return ERROR_SUCCESS;
}

uint32_t SerialPort::PurgeComm(uint32_t flags) {
  PORT_GUARD();
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
    return ERROR_INVALID_PARAMETER;
  m->CancelWaiters(flags & PURGE_RXABORT, flags & PURGE_TXABORT, false);
  if (flags & PURGE_RXCLEAR) {
    m->consumed += m->InQueue();
    m->stash.clear();
    int rc = ::tcflush(m->fd, TCIFLUSH);
    m->arrivedSeen = m->Arrived();  // what was waiting is gone, not news
    if (rc != 0) return ErrorFromErrno(errno);
  }
  if (flags & PURGE_TXCLEAR) {
    if (::tcflush(m->fd, TCOFLUSH) != 0) return ErrorFromErrno(errno);
  }
  return ERROR_SUCCESS;
}

uint32_t SerialPort::ClearCommError(uint32_t* errors, ComStat* stat) {
  PORT_GUARD();
  m->CollectLineErrors(nullptr);
  if (errors) *errors = m->lineErrors;
  m->lineErrors = 0;
  if (stat) {
    stat->cbInQue = m->InQueue();
    int out = 0;
    if (::ioctl(m->fd, TIOCOUTQ, &out) != 0) out = 0;
    stat->cbOutQue = static_cast<uint32_t>(out);
  }
  return ERROR_SUCCESS;
}

uint32_t SerialPort::EscapeCommFunction(uint32_t function) {
  if (SerialFaults* f = GetSerialFaults())
    if (uint32_t e = f->OnEscape(m->com, function)) return e;
  PORT_GUARD();
  switch (function) {
    case SETRTS: return m->SetModemLine(TIOCM_RTS, true);
    case CLRRTS: return m->SetModemLine(TIOCM_RTS, false);
    case SETDTR: return m->SetModemLine(TIOCM_DTR, true);
    case CLRDTR: return m->SetModemLine(TIOCM_DTR, false);
    case SETBREAK: return ::ioctl(m->fd, TIOCSBRK) == 0 ? 0 : ErrorFromErrno(errno);
    case CLRBREAK: return ::ioctl(m->fd, TIOCCBRK) == 0 ? 0 : ErrorFromErrno(errno);
    case SETXOFF: return ::tcflow(m->fd, TCOOFF) == 0 ? 0 : ErrorFromErrno(errno);
    case SETXON: return ::tcflow(m->fd, TCOON) == 0 ? 0 : ErrorFromErrno(errno);
    default: return ERROR_INVALID_PARAMETER;
  }
}

uint32_t SerialPort::GetCommModemStatus(uint32_t* status) {
  if (!status) return ERROR_INVALID_PARAMETER;
  PORT_GUARD();
  *status = 0;
  if (!m->modemLines) return ERROR_SUCCESS;
  int s = 0;
  if (::ioctl(m->fd, TIOCMGET, &s) != 0) {
    int err = errno;
    if (m->isPty && (err == ENOTTY || err == EINVAL)) {
      m->modemLines = false;
      return ERROR_SUCCESS;
    }
    return ErrorFromErrno(err);
  }
  if (s & TIOCM_CTS) *status |= MS_CTS_ON;
  if (s & TIOCM_DSR) *status |= MS_DSR_ON;
  if (s & TIOCM_RI) *status |= MS_RING_ON;
  if (s & TIOCM_CD) *status |= MS_RLSD_ON;
  return ERROR_SUCCESS;
}

uint32_t SerialPort::SetCommBreak() { return EscapeCommFunction(SETBREAK); }
uint32_t SerialPort::ClearCommBreak() { return EscapeCommFunction(CLRBREAK); }

uint32_t SerialPort::GetModemControl(bool* rts, bool* dtr) const {
  PORT_GUARD();
  if (rts) *rts = m->rts;
  if (dtr) *dtr = m->dtr;
  return ERROR_SUCCESS;
}

const std::string& SerialPort::DevicePath() const { return m->device; }
int SerialPort::ComNumber() const { return m->com; }

}  // namespace plat
