// For the tests of files that are not regular files: a call that should be refused at once runs on
// its own thread and is waited for a few seconds at most. Should it block on a FIFO instead, the
// FIFO is opened at both ends for a moment, which lets a blocked open or read return, and the
// test fails rather than hangs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

template <class Call>
auto CallBounded(const std::string& fifo, Call call, bool& finished) {
  ::signal(SIGPIPE, SIG_IGN);  // a writer set free must not end the test program
  auto result = std::async(std::launch::async, call);
  finished = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return result.get();
}

// For code that must run on the calling thread (a program's start-up): should it still be at work
// a few seconds after this object was made, the FIFO is set free as above until the object goes,
// and fired() tells the test so.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(std::string fifo)
      : m_fifo(std::move(fifo)), m_thread([this] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (m_done.wait_for(lock, std::chrono::seconds(5), [this] { return m_finished; })) return;
          m_fired = true;
          while (!m_done.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_finished; })) {
            const int fd = ::open(m_fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
          }
        }) {
    ::signal(SIGPIPE, SIG_IGN);
  }
  ~FifoWatchdog() { Finish(); }
  // Stops watching; true when the watched code had to be set free.
  bool fired() {
    Finish();
    return m_fired;
  }

 private:
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_finished = true;
    }
    m_done.notify_all();
    if (m_thread.joinable()) m_thread.join();
  }

  std::string m_fifo;
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_finished = false;
  bool m_fired = false;
  std::thread m_thread;
};
