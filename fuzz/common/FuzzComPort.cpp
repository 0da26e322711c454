/*
 * Builds a fuzz target's private COM port; when mkdtemp fails, m_folder stays empty, IsReady stays
 * false and the destructor removes nothing.
 */
#include "FuzzComPort.h"

#include <stdlib.h>

#include <filesystem>

FuzzComPort::FuzzComPort(int com) : m_com(com) {
  char pattern[] = "/tmp/kelvast-fuzz-XXXXXX";
  if (!mkdtemp(pattern)) return;
  m_folder = pattern;
  setenv("KELVAST_PORTS", m_folder.c_str(), 1);
  m_ready = m_pty.IsOpen() && m_pty.LinkAsComPort(m_folder, com);
}

FuzzComPort::~FuzzComPort() {
  std::error_code ec;
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ec);
}
