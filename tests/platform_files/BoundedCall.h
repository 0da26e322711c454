// For the tests of files that are not regular files: a call that should be refused at once runs on
// its own thread and is waited for a few seconds at most. Should it block on a FIFO instead, the
// FIFO is opened at both ends for a moment, which lets a blocked open or read return, and the
// test fails rather than hangs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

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
