/*
 * Provides serial tests with a port that needs no hardware: a pseudo-terminal linked as COM3 in a
 * fresh folder that KELVAST_PORTS names. SetUp must run before OpenPort, which finds COM3 through
 * that folder.
 */
#include "PortFixture.h"

#include <stdlib.h>
#include <time.h>

#include <filesystem>

namespace serial_test {

// This clock hardly moves while the thread sleeps, so it tells a blocking wait from a busy loop.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

void PortFixture::SetUp() {
  char pattern[] = "/tmp/kelvast-ports-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_mapDir = pattern;
  setenv("KELVAST_PORTS", m_mapDir.c_str(), 1);
  m_pty = std::make_unique<plat::PseudoTerminal>();
  ASSERT_TRUE(m_pty->IsOpen());
  ASSERT_TRUE(m_pty->LinkAsComPort(m_mapDir, 3));
}

void PortFixture::TearDown() {
  // The terminal is closed before the folder holding its link is removed.
  m_pty.reset();
  std::error_code ec;
  std::filesystem::remove_all(m_mapDir, ec);
}

std::unique_ptr<plat::SerialPort> PortFixture::OpenPort(bool overlapped) {
  std::unique_ptr<plat::SerialPort> port;
  // ASSERT_EQ cannot be used in a function that returns a value, so the caller still gets the
  // pointer after a failure.
  EXPECT_EQ(plat::SerialPort::Open("COM3", overlapped, port), 0u);
  return port;
}

void PortFixture::SetReadTimeouts(plat::SerialPort& port, uint32_t interval, uint32_t multiplier,
                                  uint32_t constant) {
  plat::CommTimeouts t;
  t.ReadIntervalTimeout = interval;
  t.ReadTotalTimeoutMultiplier = multiplier;
  t.ReadTotalTimeoutConstant = constant;
  ASSERT_EQ(port.SetCommTimeouts(t), 0u);
}

}  // namespace serial_test
