/*
 * Runs a simulated device behind a pseudo-terminal. Start opens both ends and launches one thread;
 * Run waits in poll, hands received bytes to the device, and has Schedule turn the answers into
 * timed entries of m_out, which Run writes once they are due. Other threads leave that queue
 * alone: they set flags or faults under m_mutex, and wake the thread through an eventfd where it
 * must act at once. Stop joins the thread before closing the descriptors, because Run uses them
 * without the lock.
 */
#include "simulator/SimPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sim {
namespace {

uint32_t SpeedValue(speed_t s) {
  switch (s) {
    case B0: return 0;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    default: return 1;  // some other speed: never a device's
  }
}

speed_t SpeedCode(uint32_t baud) { return baud == 19200 ? B19200 : B9600; }

}  // namespace

SimPort::SimPort(std::shared_ptr<SimDevice> device) : m_device(std::move(device)) {}

SimPort::~SimPort() { Stop(); }

bool SimPort::Start() {
  if (m_thread.joinable()) return true;
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0) return false;
  char name[128];
  if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 || ptsname_r(m_master, name, sizeof name) != 0) {
    // Closing may overwrite errno, from which the caller learns the cause, so it is kept across
    // CloseDevice.
    int e = errno;
    CloseDevice();
    errno = e;
    return false;
  }
  m_slavePath = name;
  m_slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_slave < 0 || m_wake < 0) {
    int e = errno;
    CloseDevice();
    errno = e;
    return false;
  }
  // Raw both ways at the device's speed until the program sets its own.
  termios t{};
  tcgetattr(m_slave, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, SpeedCode(m_device->Baud()));
  cfsetospeed(&t, SpeedCode(m_device->Baud()));
  tcsetattr(m_slave, TCSANOW, &t);
  // With a blocking master, a program that stops reading could hang the thread in write; Run
  // relies on getting EAGAIN instead.
  fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
  {
    std::lock_guard lock(m_mutex);
    m_connected = true;
    m_stop = false;
  }
  m_lastDue = Clock::now();
  m_thread = std::thread(&SimPort::Run, this);
  return true;
}

void SimPort::Stop() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  // The thread may sit in poll with no time-out, so without this wake-up the join below could wait
  // forever.
  Wake();
  if (m_thread.joinable()) m_thread.join();
  CloseDevice();
  if (m_wake >= 0) close(m_wake), m_wake = -1;
  if (!m_link.empty()) {
    unlink(m_link.c_str());
    m_link.clear();
  }
}

bool SimPort::LinkAt(const std::string& path) {
  if (m_slavePath.empty()) return false;
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // The link is made under a temporary name (COM5.new for COM5) and renamed over the path, so a
  // program opening it finds the old link or the new one, never a gap. A leftover temporary is
  // removed first, because symlink fails on an existing name.
  std::string temp = path + ".new";
  unlink(temp.c_str());
  if (symlink(m_slavePath.c_str(), temp.c_str()) != 0) return false;
  if (rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  m_link = path;
  return true;
}

void SimPort::SetFaults(const SimFaults& faults) {
  std::lock_guard lock(m_mutex);
  m_faults = faults;
}

SimFaults SimPort::Faults() const {
  std::lock_guard lock(m_mutex);
  return m_faults;
}

// Only asks for the disconnect: Run closes the descriptors, and this call waits up to five seconds
// for m_connected to turn false.
void SimPort::Disconnect() {
  {
    std::lock_guard lock(m_mutex);
    m_disconnectRequested = true;
  }
  Wake();
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return !m_connected || !m_thread.joinable(); });
}

bool SimPort::IsConnected() const {
  std::lock_guard lock(m_mutex);
  return m_connected;
}

int SimPort::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

size_t SimPort::IgnoredBytes() const {
  std::lock_guard lock(m_mutex);
  return m_ignored;
}

// Schedule counts a request before it applies the faults, so requests that get no answer count
// too, and the wait can end before an answer is sent.
bool SimPort::WaitForRequests(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, timeout, [&] { return m_requests >= n; });
}

uint32_t SimPort::ProgramBaud() const {
  std::lock_guard lock(m_mutex);
  return SlaveBaud();
}

std::chrono::steady_clock::time_point SimPort::LastSent() const {
  std::lock_guard lock(m_mutex);
  return m_lastSent;
}

// Terminal settings belong to the terminal and not to one descriptor, so the port's own slave
// descriptor shows the speed the program has set.
uint32_t SimPort::SlaveBaud() const {
  int fd = m_slave;
  if (fd < 0) return 0;
  termios t{};
  if (tcgetattr(fd, &t) != 0) return 0;
  return SpeedValue(cfgetospeed(&t));
}

void SimPort::Wake() {
  if (m_wake < 0) return;
  uint64_t one = 1;
  ssize_t n = write(m_wake, &one, sizeof one);
  (void)n;
}

void SimPort::CloseDevice() {
  std::lock_guard lock(m_mutex);
  if (m_master >= 0) close(m_master), m_master = -1;
  if (m_slave >= 0) close(m_slave), m_slave = -1;
}

void SimPort::Schedule(const std::vector<SimAnswer>& answers, size_t received) {
  SimFaults f;
  {
    std::lock_guard lock(m_mutex);
    f = m_faults;
  }
  auto ms = [](int v) { return std::chrono::milliseconds(std::max(v, 0)); };
  // The time of one byte on the line (start bit, 8 data bits, stop bit), when the line is modelled;
  // rounded up, so a run of bytes never takes less than its time on the line.
  const long long baud = std::max<uint32_t>(m_device->Baud(), 1);
  // At 9600 baud a byte takes 1,041,667 ns, at 19200 baud 520,834 ns.
  const auto byteTime = f.lineTime ? std::chrono::nanoseconds((10'000'000'000LL + baud - 1) / baud)
                                   : std::chrono::nanoseconds(0);
  // The bytes just read follow those read before on the line: the last of them has arrived once
  // the line time of every byte before it has passed.
  m_inputDone = std::max(Clock::now(), m_inputDone) + byteTime * static_cast<long>(received);
  const auto now = m_inputDone;
  for (const SimAnswer& a : answers) {
    int number;
    {
      std::lock_guard lock(m_mutex);
      number = ++m_requests;
    }
    m_changed.notify_all();
    // With dropAfter 2 and dropFirst 3, requests 3, 4 and 5 get nothing. Skipped requests do not
    // count towards disconnectAfter.
    if (f.silent || (number > f.dropAfter && number <= f.dropAfter + f.dropFirst)) continue;
    if (!a.echo.empty() && a.echo[0] == f.unansweredCommand) continue;
    // An answer starts no earlier than the end of the one queued before it, so two answers cannot
    // interleave.
    auto t = std::max(now, m_lastDue) + ms(f.answerDelayMs);
    auto push = [&](const std::vector<uint8_t>& bytes) {
      if (bytes.empty()) return;
      // The time moves on before the entry is stamped: bytes are due when the last of them would
      // have crossed the line.
      t += byteTime * static_cast<long>(bytes.size());
      m_out.push_back({t, bytes, false});
    };
    push(f.garbageBeforeEcho);
    push(a.echo);
    if (!f.echoOnly && !a.reply.empty()) {
      t += ms(f.replyDelayMs);
      push(f.garbageBeforeReply);
      std::vector<uint8_t> reply = a.reply;
      // The cut comes before the flip, so a flip index beyond the shortened reply changes nothing.
      if (f.partialReply >= 0 && size_t(f.partialReply) < reply.size()) reply.resize(size_t(f.partialReply));
      if (f.flipReplyByte >= 0 && size_t(f.flipReplyByte) < reply.size()) reply[size_t(f.flipReplyByte)] ^= 0xFF;
      size_t chunk = f.chunkSize > 0 ? size_t(f.chunkSize) : reply.size();
      // Ten bytes in chunks of 4 go out as 4, 4 and 2, with the gap before the second and the
      // third. A reply cut to nothing can make the step 0, but then the loop is never entered.
      for (size_t i = 0; i < reply.size(); i += chunk) {
        if (i > 0) t += ms(f.chunkGapMs);
        push(std::vector<uint8_t>(reply.begin() + long(i), reply.begin() + long(std::min(reply.size(), i + chunk))));
      }
      push(f.garbageAfterReply);
    }
    m_lastDue = t;
    // The hang-up is queued at the end time of this answer, so its bytes go out first; later
    // answers of the same batch are dropped.
    if (f.disconnectAfter >= 0 && ++m_answered >= f.disconnectAfter) {
      m_out.push_back({t, {}, true});
      break;
    }
  }
}

void SimPort::Run() {
  std::vector<SimAnswer> answers;
  uint8_t buffer[512];
  for (;;) {
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) break;
      // A requested disconnect goes ahead of all queued answers, which are then lost. The current
      // time is read after this stamp, so the entry is already due in this pass.
      if (m_disconnectRequested && m_connected) m_out.push_front({Clock::now(), {}, true});
      m_disconnectRequested = false;
    }
    auto now = Clock::now();
    // Send what is due, in order; a disconnect closes the device side.
    bool blocked = false;
    while (!m_out.empty() && m_out.front().due <= now && m_master >= 0) {
      Output& o = m_out.front();
      if (o.disconnect) {
        m_out.clear();
        CloseDevice();
        {
          std::lock_guard lock(m_mutex);
          m_connected = false;
        }
        m_changed.notify_all();
        break;
      }
      // Taken before the bytes go out: the program may read them, and ask, before this thread runs on.
      {
        std::lock_guard lock(m_mutex);
        m_lastSent = Clock::now();
      }
      ssize_t n = write(m_master, o.bytes.data(), o.bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          blocked = true;
          break;
        }
        o.bytes.clear();  // the line is gone; what was due is lost
        n = 0;
      }
      // write may take only part of the bytes; the rest stays at the front of the queue, which
      // keeps the order.
      o.bytes.erase(o.bytes.begin(), o.bytes.begin() + n);
      if (o.bytes.empty()) m_out.pop_front();
    }
    int timeout = -1;
    // When the line is blocked, POLLOUT ends the wait; a time-out from the due time already passed
    // would be 0 and make the loop spin. Rounding up has the same purpose: 0.4 ms left becomes 1
    // ms, not a run of zero waits.
    if (!m_out.empty() && !blocked) {
      auto wait = std::chrono::ceil<std::chrono::milliseconds>(m_out.front().due - Clock::now());
      timeout = static_cast<int>(std::max<long long>(0, wait.count()));
    }
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0}};
    // After a disconnect only the wake-up descriptor is polled, so the thread idles until Stop
    // ends it.
    int nfds = m_master >= 0 ? 2 : 1;
    int r = poll(fds, nfds, timeout);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      // Reading sets the eventfd's counter back to zero; otherwise poll would return at once from
      // then on.
      ssize_t n = read(m_wake, &v, sizeof v);
      (void)n;
    }
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
      ssize_t n = read(m_master, buffer, sizeof buffer);
      if (n > 0) {
        uint32_t baud = SlaveBaud();  // only this thread changes the descriptors
        if (baud != m_device->Baud()) {
          // A frame begun at the right speed must not be completed by bytes that come after the
          // garbled ones.
          m_device->ResetInput();
          std::lock_guard lock(m_mutex);
          m_ignored += size_t(n);
        } else {
          answers.clear();
          m_device->Feed(buffer, size_t(n), answers);
          Schedule(answers, size_t(n));
        }
      }
    }
  }
}

}  // namespace sim
