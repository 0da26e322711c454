#pragma once
// A pseudo-terminal pair that stands in for a device on a serial line (tests, device simulators).
// The master side is the device's end; the slave is the port a program opens. The helper keeps a
// descriptor of its own on the slave for its whole life, so the master never sees a hang-up while
// a program closes and reopens its port. Both sides are raw: every byte passes unchanged.
#include <cstdint>
#include <string>

namespace plat {

class PseudoTerminal {
 public:
  PseudoTerminal();  // check IsOpen()
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool IsOpen() const { return m_master >= 0; }
  int MasterFd() const { return m_master; }  // blocking; O_CLOEXEC
  const std::string& SlavePath() const { return m_slavePath; }
  // The speed the program set on its side (from the slave's termios), e.g. 9600, or 0.
  uint32_t SlaveBaud() const;
  // Closes the master: a program on the slave then sees a hang-up.
  void CloseMaster();

  // Writes all bytes to the master (blocking). False on failure.
  bool Write(const void* data, size_t size);
  // Reads what the program sent, waiting up to timeoutMs for each chunk, until `size` bytes or the
  // time runs out. Returns the bytes read.
  size_t Read(void* data, size_t size, int timeoutMs);

  // Places a symlink "COMn" -> slave in `folder` (created when missing), replacing an older one.
  bool LinkAsComPort(const std::string& folder, int n) const;

 private:
  int m_master = -1;
  int m_slave = -1;  // our own slave descriptor
  std::string m_slavePath;
};

}  // namespace plat
