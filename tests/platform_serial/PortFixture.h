#pragma once
// A pseudo-terminal linked as COM3 in a private port map, and small timing helpers.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "serial/PseudoTerminal.h"
#include "serial/SerialPort.h"

namespace serial_test {

using Clock = std::chrono::steady_clock;

inline long MsSince(Clock::time_point t) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs();

class PortFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens COM3 with the given mode and time-outs; fails the test when it cannot.
  std::unique_ptr<plat::SerialPort> OpenPort(bool overlapped = false);
  void SetReadTimeouts(plat::SerialPort& port, uint32_t interval, uint32_t multiplier,
                       uint32_t constant);

  std::string m_mapDir;
  std::unique_ptr<plat::PseudoTerminal> m_pty;
};

}  // namespace serial_test
