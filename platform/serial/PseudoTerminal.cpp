/*
 * Creates a pseudo-terminal pair so that a program can play the device behind a serial port:
 * others open the slave path, while Write and Read work on the master end. The object keeps a
 * slave descriptor of its own, through which SlaveBaud reads the line settings. LinkAsComPort
 * publishes the slave under a COM name.
 */
#include "serial/PseudoTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace plat {

namespace {
// Raw mode passes bytes unchanged, without echo, line editing or signal characters. CLOCAL ignores
// the modem lines, and VMIN 1 with VTIME 0 lets a blocking read wait for the first byte.
void MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &t);
}

// The B constants are codes that need not equal the rate, hence the table; a speed not listed
// gives 0.
uint32_t SpeedValue(speed_t s) {
  switch (s) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}
}  // namespace

PseudoTerminal::PseudoTerminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return;
  }
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slave < 0) {
    ::close(master);
    return;
  }
  MakeRaw(master);
  MakeRaw(slave);
  // Set only once every step has succeeded; the early returns close the master and leave the
  // members alone.
  m_master = master;
  m_slave = slave;
  m_slavePath = name;
}

PseudoTerminal::~PseudoTerminal() {
  CloseMaster();
  if (m_slave >= 0) ::close(m_slave);
}

// Line settings belong to the terminal, not to a descriptor, so a speed set by another opener of
// the slave shows here.
uint32_t PseudoTerminal::SlaveBaud() const {
  termios t{};
  if (m_slave < 0 || tcgetattr(m_slave, &t) != 0) return 0;
  return SpeedValue(cfgetospeed(&t));
}

void PseudoTerminal::CloseMaster() {
  if (m_master >= 0) ::close(m_master);
  // Makes a second call, such as the destructor's, harmless and ends the loops in Write and Read.
  m_master = -1;
}

bool PseudoTerminal::Write(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0 && m_master >= 0) {
    ssize_t n = ::write(m_master, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the data; the loop sends the rest.
    p += n;
    size -= static_cast<size_t>(n);
  }
  return size == 0;
}

// One deadline covers the whole call: with 100 ms, bytes arriving after 60 ms leave 40 ms for the
// remainder. Returns what came in, possibly less than size.
size_t PseudoTerminal::Read(void* data, size_t size, int timeoutMs) {
  auto* p = static_cast<unsigned char*>(data);
  size_t got = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < size && m_master >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left < 0) break;
    pollfd pfd{m_master, POLLIN, 0};
    int r = ::poll(&pfd, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || !(pfd.revents & POLLIN)) break;
    ssize_t n = ::read(m_master, p + got, size - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool PseudoTerminal::LinkAsComPort(const std::string& folder, int n) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path link = fs::path(folder) / ("COM" + std::to_string(n));
  // Creating a symlink fails on an existing name, so an old entry goes first. Each call resets ec,
  // so the result tells of the last step alone.
  fs::remove(link, ec);
  fs::create_symlink(m_slavePath, link, ec);
  return !ec;
}

}  // namespace plat
