/*
 * Decides through a lock file which start of a program is the first, and lets later starts wake
 * that one over a Unix socket. The constructor runs the whole decision under a guard lock: it
 * tries the lock, else asks the holder, else replaces the lock file and tries again. The winner
 * then starts a thread that answers requests until the destructor wakes it through an eventfd.
 * Lock and socket descriptors stay open for the object's life, since closing the lock descriptor
 * gives up the claim.
 */
#include "process/SingleInstance.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "fs/FileSystem.h"

namespace plat {
namespace {

// The line end belongs to both messages: it stops ReadLine, and the receiver compares the whole
// text including it.
constexpr char kRequest[] = "activate\n";
constexpr char kAnswer[] = "ok\n";

// Different names can meet in one result: "a b" and "a_b" both give "a_b" and so share one
// instance. ".." becomes "_..".
std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == '_';
    out += ok ? c : '_';
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out;
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // A path that fills sun_path leaves no room for the closing zero, so it is refused rather than
  // cut short.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    // Computed anew each round, so repeated signals cannot stretch the wait past the deadline.
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc > 0) return true;
    if (rc < 0 && errno != EINTR) return false;
  }
}

// Reads until a line end, the peer's end or the deadline.
std::string ReadLine(int fd, int64_t deadline) {
  std::string got;
  char buf[64];
  // The size is tested before each read, so a peer that sends no line end is cut off at 255 + 64 =
  // 319 bytes at most.
  while (got.find('\n') == std::string::npos && got.size() < 256) {
    if (!WaitFor(fd, POLLIN, deadline)) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Exclusive flock held for the life of the object; a blocking lock on a file nobody keeps for
// longer than one answer time-out.
class GuardLock {
 public:
  explicit GuardLock(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~GuardLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  GuardLock(const GuardLock&) = delete;
  GuardLock& operator=(const GuardLock&) = delete;

 private:
  int m_fd = -1;
};

}  // namespace

// With no usable XDG_RUNTIME_DIR or XDG_CONFIG_HOME, HOME=/home/u gives
// /home/u/.config/kelvast/run.
std::string SingleInstance::RunFolder() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/' && IsDirectory(run)) {
    return JoinPath(run, "kelvast");
  }
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = JoinPath(home, ".config");
  } else {
    base = "/tmp";
  }
  return JoinPath(JoinPath(base, "kelvast"), "run");
}

SingleInstance::SingleInstance(const std::string& name, ActivateCallback onActivate, int answerTimeoutMs)
    : m_onActivate(std::move(onActivate)), m_timeoutMs(answerTimeoutMs) {
  const std::string folder = RunFolder();
  const std::string base = JoinPath(folder, SafeName(name));
  m_lockPath = base + ".lock";
  m_sockPath = base + ".sock";
  m_guardPath = base + ".guard";
  if (!CreateDirectories(folder)) {
    m_ok = false;
    m_first = true;
    return;
  }
  ::chmod(folder.c_str(), 0700);

  // One start at a time decides; the guard is held only for one answer time-out at most.
  GuardLock guard(m_guardPath);
  if (TryLock()) {
    m_first = true;
  } else if (AskFirst()) {
    m_first = false;
    m_activatedOther = true;
    return;
  } else {
    // The holder does not answer: the lock is stale. Put a new lock file in place of the old one.
    ::unlink(m_lockPath.c_str());
    // The open now creates a new inode, so the flock the old holder still has on the unlinked file
    // does not conflict.
    m_first = TryLock();
    if (!m_first) {
      m_ok = false;
      m_first = true;
      return;
    }
  }
  if (!StartListening()) m_ok = false;
}

SingleInstance::~SingleInstance() {
  if (m_listener.joinable()) {
    // Makes m_wakeFd readable, which ends the poll in ListenLoop. The join must come before the
    // descriptors are closed, because the thread still uses them.
    uint64_t one = 1;
    ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    (void)n;
    m_listener.join();
  }
  if (m_listenFd >= 0) {
    // Remove the socket only while the lock file is still ours: after a take-over the socket
    // belongs to the new holder.
    struct stat onDisk, ours;
    if (m_lockFd >= 0 && ::stat(m_lockPath.c_str(), &onDisk) == 0 && ::fstat(m_lockFd, &ours) == 0 &&
        onDisk.st_ino == ours.st_ino && onDisk.st_dev == ours.st_dev) {
      ::unlink(m_sockPath.c_str());
    }
    ::close(m_listenFd);
  }
  if (m_wakeFd >= 0) ::close(m_wakeFd);
  // Closing drops the flock; the lock file stays on disk, where it does no harm because only the
  // flock counts.
  if (m_lockFd >= 0) ::close(m_lockFd);
}

bool SingleInstance::TryLock() {
  int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a taken lock fail at once, so the caller can go on to ask the holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  m_lockFd = fd;
  return true;
}

bool SingleInstance::AskFirst() {
  sockaddr_un addr;
  if (!FillAddress(m_sockPath, addr)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // One deadline covers both connecting and reading the answer, so the two together stay within
  // m_timeoutMs.
  const int64_t deadline = NowMs() + m_timeoutMs;
  bool answered = false;
  int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (rc != 0 && (errno == EINPROGRESS || errno == EAGAIN)) {
    rc = WaitFor(fd, POLLOUT, deadline) ? 0 : -1;
    int err = 0;
    socklen_t len = sizeof err;
    if (rc == 0 && (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) rc = -1;
  }
  // sizeof counts the closing zero, so minus 1 sends the 9 bytes of "activate\n". MSG_NOSIGNAL
  // turns a vanished peer into an error instead of a SIGPIPE.
  if (rc == 0 && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kRequest - 1)) {
    answered = ReadLine(fd, deadline) == kAnswer;
  }
  ::close(fd);
  return answered;
}

bool SingleInstance::StartListening() {
  sockaddr_un addr;
  if (!FillAddress(m_sockPath, addr)) return false;
  ::unlink(m_sockPath.c_str());  // a socket left by an ended or stale holder
  m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return false;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
    return false;
  }
  m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
  if (m_wakeFd < 0) return false;
  try {
    m_listener = std::thread([this] { ListenLoop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Serves one client at a time. The callback runs on this thread, so the destructor's join waits
// for it, and destroying the object from inside the callback would make the thread join itself.
void SingleInstance::ListenLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Tested before the listening socket, so a stop wins over waiting clients.
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int client = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // A client that never speaks costs one time-out, not the listener.
    const bool asked = ReadLine(client, NowMs() + m_timeoutMs) == kRequest;
    if (asked) {
      ssize_t n = ::send(client, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
      (void)n;
    }
    ::close(client);
    // Called after the answer is sent and the client closed, so a slow callback does not use up
    // the asker's time-out.
    if (asked && m_onActivate) m_onActivate();
  }
}

}  // namespace plat
