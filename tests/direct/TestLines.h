#pragma once
// The lines the direct-link tests run on: a pseudo-terminal whose master the test works itself
// (PtyLine), or the Kelvast(T) simulator (SimLine). Either is COM7 in a private port map
// (KELVAST_PORTS) for the test's life.
#include <memory>
#include <string>

#include "serial/PseudoTerminal.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"

namespace direct_test {

constexpr const char* kComName = "COM7";

class PortMapFolder {
 public:
  PortMapFolder();
  ~PortMapFolder();
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

class PtyLine {
 public:
  PtyLine();
  bool IsReady() const { return m_ready; }
  plat::PseudoTerminal& Pty() { return m_pty; }
  // What the program sent, up to `size` bytes, waiting up to 2 s.
  std::string ReadSent(size_t size);

 private:
  PortMapFolder m_folder;
  plat::PseudoTerminal m_pty;
  bool m_ready = false;
};

class SimLine {
 public:
  SimLine();
  bool IsReady() const { return m_ready; }
  sim::SimKelvastT& Device() { return *m_device; }
  sim::SimPort& Port() { return m_port; }

 private:
  PortMapFolder m_folder;
  std::shared_ptr<sim::SimKelvastT> m_device;
  sim::SimPort m_port;
  bool m_ready = false;
};

}  // namespace direct_test
