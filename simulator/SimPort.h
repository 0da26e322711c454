#pragma once
// Puts a SimDevice on the master side of a pseudo-terminal; a program opens the slave side as its
// serial port. One thread polls the master and a wake-up descriptor: it feeds received bytes to
// the device, and sends the answers, shaped by the faults, at their due times (no sleeps, no
// spinning). The port keeps a descriptor of its own on the slave for its whole life, so programs
// can open, close and reopen the port freely. Bytes that arrive while the program's side is set to
// another speed than the device's are ignored, as a real line would garble them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simulator/SimDevice.h"
#include "simulator/SimFaults.h"

namespace sim {

class SimPort {
 public:
  explicit SimPort(std::shared_ptr<SimDevice> device);
  ~SimPort();  // stops, closes the pty and removes the link
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // Opens the pseudo-terminal and starts the thread. False (with errno set) when the system has
  // no pseudo-terminal to give.
  bool Start();
  void Stop();

  const std::string& SlavePath() const { return m_slavePath; }
  // Places a symlink to the slave at `path` (replacing an older link); removed again by Stop.
  bool LinkAt(const std::string& path);

  void SetFaults(const SimFaults& faults);
  SimFaults Faults() const;

  // Closes the device side now: the program sees a hang-up.
  void Disconnect();
  bool IsConnected() const;

  // Counters for tests: requests taken by the device, bytes ignored for a wrong line speed.
  int Requests() const;
  size_t IgnoredBytes() const;
  // Waits until the device has taken at least n requests; false after the time-out.
  bool WaitForRequests(int n, std::chrono::milliseconds timeout) const;
  // The line speed the program's side is set to now, 0 when unknown.
  uint32_t ProgramBaud() const;
  // When the last answer bytes were handed to the program's side, taken just before they were
  // (the epoch when none were yet).
  std::chrono::steady_clock::time_point LastSent() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Output {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    bool disconnect = false;
  };

  void Run();
  // `received`: the bytes that came in with the requests (their line time, when it is modelled).
  void Schedule(const std::vector<SimAnswer>& answers, size_t received);
  void CloseDevice();
  void Wake();
  uint32_t SlaveBaud() const;

  std::shared_ptr<SimDevice> m_device;
  int m_master = -1;
  int m_slave = -1;
  int m_wake = -1;  // eventfd
  std::string m_slavePath;
  std::string m_link;
  std::thread m_thread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  SimFaults m_faults;
  bool m_stop = false;
  bool m_disconnectRequested = false;
  bool m_connected = false;
  int m_requests = 0;
  int m_answered = 0;
  size_t m_ignored = 0;
  Clock::time_point m_lastSent{};
  std::deque<Output> m_out;  // thread only
  Clock::time_point m_lastDue{};
  // When the last byte read from the program has finished arriving, with the line modelled: a
  // request read in pieces is timed from its first piece.
  Clock::time_point m_inputDone{};  // thread only
};

}  // namespace sim
