/*
 * Plays the device end of a serial line on its own thread, which sleeps in poll until bytes or a
 * stop signal arrive. Received bytes are cut into fixed-length messages, recorded and passed to
 * the script under m_mutex, and the answers go out once the lock is released. Tests read copies of
 * the records or wait on m_changed. The free functions at the end locate the port map and count
 * threads through /proc.
 */
#include "LinkPeer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

LinkPeer::LinkPeer(int com, size_t messageLength) : m_messageLength(messageLength) {
  // On failure no thread starts, and the destructor copes through its joinable and fd checks.
  if (!m_pty.IsOpen() || ::pipe(m_stop) != 0) return;
  m_pty.LinkAsComPort(PortMapFolder(), com);
  m_thread = std::thread([this] { Run(); });
}

LinkPeer::~LinkPeer() {
  if (m_thread.joinable()) {
    // Run polls without a time-out, so this byte is what wakes it. The descriptors are closed
    // after the join because the thread still uses them.
    char c = 0;
    (void)!::write(m_stop[1], &c, 1);
    m_thread.join();
  }
  for (int fd : m_stop)
    if (fd >= 0) ::close(fd);
}

void LinkPeer::SetScript(Script script) {
  std::lock_guard lk(m_mutex);
  m_script = std::move(script);
}

void LinkPeer::Send(const std::string& bytes) { m_pty.Write(bytes.data(), bytes.size()); }

void LinkPeer::Run() {
  for (;;) {
    pollfd p[2] = {{m_pty.MasterFd(), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) return;
    char buffer[512];
    const ssize_t n = ::read(m_pty.MasterFd(), buffer, sizeof buffer);
    if (n <= 0) continue;
    std::vector<std::string> answers;
    {
      std::lock_guard lk(m_mutex);
      m_input.append(buffer, static_cast<size_t>(n));
      // An incomplete tail stays in m_input for the next read: with length 4, 10 bytes give two
      // messages and leave 2 bytes.
      while (m_input.size() >= m_messageLength) {
        const std::string message = m_input.substr(0, m_messageLength);
        m_input.erase(0, m_messageLength);
        const int index = static_cast<int>(m_messages.size());
        m_messages.push_back(message);
        m_arrivals.push_back(Clock::now());
        // Counted before the script runs, so a message answered at once counts 1; two silent ones
        // and an answered third give 3.
        m_mostUnanswered = std::max(m_mostUnanswered, ++m_unanswered);
        // The script runs with m_mutex held, so it must not call SetScript or the record getters:
        // the mutex is not recursive.
        std::string answer = m_script ? m_script(index, message) : std::string();
        if (!answer.empty()) {
          answers.push_back(std::move(answer));
          m_unanswered = 0;
        }
      }
      m_changed.notify_all();
    }
    for (const auto& a : answers) Send(a);
  }
}

bool LinkPeer::WaitForMessages(size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lk(m_mutex);
  return m_changed.wait_for(lk, timeout, [&] { return m_messages.size() >= n; });
}

std::vector<std::string> LinkPeer::Messages() {
  std::lock_guard lk(m_mutex);
  return m_messages;
}

std::vector<LinkPeer::Clock::time_point> LinkPeer::Arrivals() {
  std::lock_guard lk(m_mutex);
  return m_arrivals;
}

int LinkPeer::MostUnanswered() {
  std::lock_guard lk(m_mutex);
  return m_mostUnanswered;
}

std::string PortMapFolder() {
  const char* folder = std::getenv("KELVAST_PORTS");
  return folder ? folder : "";
}

int CountThreadsNamed(const std::string& name) {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    // A thread that ends between the listing and this read yields no line and is not counted.
    // Linux keeps 15 characters of a thread name, so a longer `name` never matches.
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

int LinkThreadsLeft() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int left = 0;
  while ((left = CountThreadsNamed("lintrax-tx") + CountThreadsNamed("lintrax-rx")) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return left;
}
