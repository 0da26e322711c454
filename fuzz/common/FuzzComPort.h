#pragma once
// A COM port for a fuzz target: a pseudo-terminal named COMn in a port map of its own (a temporary
// folder that KELVAST_PORTS names), with the master end left to the target. Made once per process;
// the folder goes when the process ends.
#include <string>

#include "serial/PseudoTerminal.h"

class FuzzComPort {
 public:
  explicit FuzzComPort(int com);
  ~FuzzComPort();
  FuzzComPort(const FuzzComPort&) = delete;
  FuzzComPort& operator=(const FuzzComPort&) = delete;

  bool IsReady() const { return m_ready; }
  plat::PseudoTerminal& Pty() { return m_pty; }
  std::string Name() const { return "COM" + std::to_string(m_com); }

 private:
  int m_com;
  std::string m_folder;
  plat::PseudoTerminal m_pty;
  bool m_ready = false;
};
