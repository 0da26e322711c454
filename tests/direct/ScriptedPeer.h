#pragma once
// A small Kelvast(T) on the master side of a pseudo-terminal, for the direct-link tests: it takes
// 7-byte frames, keeps a byte map, and answers each frame with the echo and the reply proper
// (status: value high, low, flags; read n: the n bytes; write: stores the byte). The test may
// reshape each answer: drop it, cut it short, split it into bursts with pauses, add bytes.
//
// The pty is linked as a COM port in a private port map (KELVAST_PORTS) for the test's life.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/PseudoTerminal.h"

namespace direct_test {

using Frame = std::array<uint8_t, 7>;

struct Burst {
  uint32_t pauseMs = 0;  // before the burst
  std::vector<uint8_t> bytes;
};

class ScriptedPeer {
 public:
  static constexpr int kComNumber = 7;
  static constexpr const char* kComName = "COM7";

  // Maps the answer to one frame (echo and reply proper, as the device would send it) onto the
  // bursts actually sent. Runs on the peer's thread; `index` counts frames from 0.
  using Shaper = std::function<std::vector<Burst>(size_t index, const Frame& frame,
                                                  const std::vector<uint8_t>& answer)>;

  // serve=false: only the pty and its COM entry; the test talks to the master itself.
  explicit ScriptedPeer(bool serve = true);
  ~ScriptedPeer();
  bool IsReady() const { return m_ready; }
  plat::PseudoTerminal& Pty() { return m_pty; }

  void SetShaper(Shaper shaper);
  void SetStatus(uint16_t value, uint8_t flags);
  void SetByte(uint16_t address, uint8_t value);
  uint8_t Byte(uint16_t address);

  // The frames received so far.
  std::vector<Frame> Frames();
  // Waits until at least `count` frames have arrived; false after timeoutMs.
  bool WaitForFrames(size_t count, uint32_t timeoutMs);

  // Shapers.
  static Shaper Silent();
  static Shaper DropFirst(size_t count);
  static Shaper Truncate(size_t bytes);  // only the first `bytes` of each answer, then silence
  // The answer in two bursts: the first `first` bytes, then the rest after pauseMs.
  static Shaper Split(size_t first, uint32_t pauseMs);
  static Shaper Append(std::vector<uint8_t> extra);

 private:
  void Run();
  std::vector<uint8_t> Answer(const Frame& f);  // caller holds m_mutex
  bool PauseOrStop(uint32_t ms);                // false when stopping

  plat::PseudoTerminal m_pty;
  std::string m_mapDir;
  bool m_ready = false;
  int m_stopPipe[2] = {-1, -1};
  std::mutex m_mutex;
  std::condition_variable m_cv;
  Shaper m_shaper;
  std::vector<Frame> m_frames;
  std::array<uint8_t, 256> m_map{};
  uint16_t m_statusValue = 0;
  uint8_t m_statusFlags = 0;
  std::thread m_thread;
};

}  // namespace direct_test
