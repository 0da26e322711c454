/*
 * Keeps each reported violation in the device's own log and, unless violations are expected,
 * passes it on to one handler shared by the whole process.
 */
#include "simulator/SimWireLog.h"

namespace sim {
namespace {

// Function-local statics are built on first use, so a handler can be set even during static
// initialisation.
std::mutex& HandlerMutex() {
  static std::mutex m;
  return m;
}

SimWireLog::Handler& HandlerSlot() {
  static SimWireLog::Handler h;
  return h;
}

}  // namespace

void SimWireLog::SetHandler(Handler handler) {
  std::lock_guard lock(HandlerMutex());
  HandlerSlot() = std::move(handler);
}

void SimWireLog::Record(const std::string& what) {
  bool expected;
  {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(what);
    expected = m_expected;
  }
  // The log's own lock is released by now, so the handler may read this log's entries. It runs
  // under the handler lock and must not call SetHandler.
  if (expected) return;
  std::lock_guard lock(HandlerMutex());
  if (HandlerSlot()) HandlerSlot()(what);
}

std::vector<std::string> SimWireLog::Entries() const {
  std::lock_guard lock(m_mutex);
  return m_entries;
}

void SimWireLog::Clear() {
  std::lock_guard lock(m_mutex);
  m_entries.clear();
}

void SimWireLog::ExpectViolations(bool expect) {
  std::lock_guard lock(m_mutex);
  m_expected = expect;
}

}  // namespace sim
