/*
 * Plays the device's end of a serial line on a pseudo-terminal and answers 7-byte requests on a
 * thread of its own. The constructor links the port into a private port map before that thread
 * starts. From then on a request goes from the master side through Answer and the shaper, and
 * comes back as timed bursts. The byte map, status, shaper and frame list are shared with the
 * test's thread under m_mutex, and a pipe wakes the thread from its waits so that the destructor
 * can join it.
 */
#include "ScriptedPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace direct_test {

ScriptedPeer::ScriptedPeer(bool serve) {
  char pattern[] = "/tmp/kelvast-direct-XXXXXX";
  if (!mkdtemp(pattern) || !m_pty.IsOpen() || ::pipe2(m_stopPipe, O_CLOEXEC) != 0) return;
  m_mapDir = pattern;
  setenv("KELVAST_PORTS", m_mapDir.c_str(), 1);
  if (!m_pty.LinkAsComPort(m_mapDir, kComNumber)) return;
  m_ready = true;
  // Started last, once the port is linked, so a peer that is not ready has no thread to join.
  if (serve) m_thread = std::thread([this] { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  if (m_stopPipe[1] >= 0) {
    char c = 1;
    ssize_t n = ::write(m_stopPipe[1], &c, 1);
    (void)n;
  }
  // The join comes before the closes because the thread polls the pipe's read end until it leaves
  // Run.
  if (m_thread.joinable()) m_thread.join();
  for (int fd : m_stopPipe)
    if (fd >= 0) ::close(fd);
  if (!m_mapDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(m_mapDir, ec);
  }
}

void ScriptedPeer::SetShaper(Shaper shaper) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_shaper = std::move(shaper);
}

void ScriptedPeer::SetStatus(uint16_t value, uint8_t flags) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_statusValue = value;
  m_statusFlags = flags;
}

void ScriptedPeer::SetByte(uint16_t address, uint8_t value) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Only the low byte of the address counts: 0x0123 and 0x0023 name the same cell.
  m_map[address & 0xFF] = value;
}

uint8_t ScriptedPeer::Byte(uint16_t address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_map[address & 0xFF];
}

std::vector<Frame> ScriptedPeer::Frames() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

bool ScriptedPeer::WaitForFrames(size_t count, uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The condition is tested before waiting, so frames that came in earlier count too.
  return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_frames.size() >= count; });
}

// Builds the undisturbed answer: the 7 echoed bytes, two more, then the part that depends on the
// command. A status gives 7 + 2 + 4 = 13 bytes, a read of two bytes 7 + 2 + 2 + 1 = 12.
std::vector<uint8_t> ScriptedPeer::Answer(const Frame& f) {
  std::vector<uint8_t> a(f.begin(), f.end());
  const uint16_t address = static_cast<uint16_t>(f[2] << 8 | f[3]);
  a.push_back(0x00);  // two bytes the terminal does not examine
  a.push_back(0x01);
  switch (f[1]) {
    case 6:  // status
      a.push_back(static_cast<uint8_t>(m_statusValue >> 8));
      a.push_back(static_cast<uint8_t>(m_statusValue));
      a.push_back(m_statusFlags);
      a.push_back(0x5A);
      break;
    case 1:  // read
      for (uint8_t i = 0; i < f[4]; ++i) a.push_back(m_map[(address + i) & 0xFF]);
      a.push_back(0x5A);
      break;
    case 2:  // write
      m_map[address & 0xFF] = f[4];
      a.insert(a.end(), {0, 0, 0, 0, 0});
      break;
    default:
      // An unknown command gets no bytes, but Run still records its frame and calls the shaper.
      return {};
  }
  return a;
}

bool ScriptedPeer::PauseOrStop(uint32_t ms) {
  pollfd p{m_stopPipe[0], POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, static_cast<int>(ms));
  } while (r < 0 && errno == EINTR);
  // Zero from poll means the full time has passed; a byte in the stop pipe or an error ends the
  // wait as a stop.
  return r == 0;
}

void ScriptedPeer::Run() {
  std::vector<uint8_t> pending;
  for (;;) {
    pollfd p[2] = {{m_stopPipe[0], POLLIN, 0}, {m_pty.MasterFd(), POLLIN, 0}};
    int r = ::poll(p, 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 || p[0].revents) return;
    if (p[1].revents & POLLIN) {
      uint8_t buf[256];
      ssize_t n = ::read(m_pty.MasterFd(), buf, sizeof buf);
      if (n > 0) pending.insert(pending.end(), buf, buf + n);
    } else if (p[1].revents) {
      // Nobody holds the slave side (the helper keeps it open, so this is rare): wait a little.
      if (!PauseOrStop(20)) return;
    }
    // A read can end in the middle of a frame or hold several. With 10 bytes pending, one frame is
    // served and 3 bytes wait for the next read.
    while (pending.size() >= 7) {
      Frame f;
      std::copy(pending.begin(), pending.begin() + 7, f.begin());
      pending.erase(pending.begin(), pending.begin() + 7);
      std::vector<Burst> bursts;
      {
        // Answer runs before the shaper, so a write is stored even if its reply is then dropped. A
        // shaper must not call the peer's locking methods, since this thread already holds the
        // mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        const size_t index = m_frames.size();
        std::vector<uint8_t> answer = Answer(f);
        bursts = m_shaper ? m_shaper(index, f, answer) : std::vector<Burst>{{0, answer}};
        m_frames.push_back(f);
      }
      m_cv.notify_all();
      for (const Burst& b : bursts) {
        if (b.pauseMs && !PauseOrStop(b.pauseMs)) return;
        if (!b.bytes.empty()) m_pty.Write(b.bytes.data(), b.bytes.size());
      }
    }
  }
}

ScriptedPeer::Shaper ScriptedPeer::Silent() {
  return [](size_t, const Frame&, const std::vector<uint8_t>&) { return std::vector<Burst>{}; };
}

ScriptedPeer::Shaper ScriptedPeer::DropFirst(size_t count) {
  // The index counts from the peer's first frame, not from the moment the shaper is set.
  return [count](size_t index, const Frame&, const std::vector<uint8_t>& a) {
    return index < count ? std::vector<Burst>{} : std::vector<Burst>{{0, a}};
  };
}

ScriptedPeer::Shaper ScriptedPeer::Truncate(size_t bytes) {
  return [bytes](size_t, const Frame&, const std::vector<uint8_t>& a) {
    return std::vector<Burst>{{0, {a.begin(), a.begin() + std::min(bytes, a.size())}}};
  };
}

ScriptedPeer::Shaper ScriptedPeer::Split(size_t first, uint32_t pauseMs) {
  return [first, pauseMs](size_t, const Frame&, const std::vector<uint8_t>& a) {
    // If the answer is no longer than the first part, the second burst is empty: its pause still
    // runs but nothing is written.
    const size_t cut = std::min(first, a.size());
    return std::vector<Burst>{{0, {a.begin(), a.begin() + cut}},
                              {pauseMs, {a.begin() + cut, a.end()}}};
  };
}

ScriptedPeer::Shaper ScriptedPeer::Append(std::vector<uint8_t> extra) {
  return [extra](size_t, const Frame&, const std::vector<uint8_t>& a) {
    std::vector<uint8_t> all = a;
    all.insert(all.end(), extra.begin(), extra.end());
    return std::vector<Burst>{{0, all}};
  };
}

}  // namespace direct_test
