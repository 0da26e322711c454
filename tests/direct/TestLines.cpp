/*
 * Sets up a COM port in a temporary port map, backed by a bare pseudo-terminal or the simulator,
 * and removes the map's folder afterwards.
 */
#include "TestLines.h"

#include <stdlib.h>

#include <filesystem>

namespace direct_test {

PortMapFolder::PortMapFolder() {
  char pattern[] = "/tmp/kelvast-direct-XXXXXX";
  if (mkdtemp(pattern)) m_path = pattern;
  setenv("KELVAST_PORTS", m_path.c_str(), 1);
}

PortMapFolder::~PortMapFolder() {
  std::error_code ec;
  if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
}

PtyLine::PtyLine() {
  m_ready = !m_folder.Path().empty() && m_pty.IsOpen() && m_pty.LinkAsComPort(m_folder.Path(), 7);
}

std::string PtyLine::ReadSent(size_t size) {
  std::string s(size, '\0');
  // Cuts the buffer to the length Read returned, so a short read leaves no trailing zero
  // characters.
  s.resize(m_pty.Read(s.data(), size, 2000));
  return s;
}

SimLine::SimLine()
    : m_device(std::make_shared<sim::SimKelvastT>(true)), m_port(m_device) {
  m_ready = !m_folder.Path().empty() && m_port.Start() &&
            m_port.LinkAt(m_folder.Path() + "/" + kComName);
}

}  // namespace direct_test
