/*
 * Counts, delays and cuts the memory writes that reach the simulated board. Tests arm a cut or a
 * hook from their own thread, and Feed uses them up on the board's thread, so the shared counters
 * sit behind m_cutMutex.
 */
#include "CutBoard.h"

#include <utility>

#include "protocol/CommandCodes.h"

void CutBoard::CutAfterWrites(int n) {
  std::lock_guard lock(m_cutMutex);
  m_writesLeft = n;
  m_deaf = false;
}

void CutBoard::Resume() {
  std::lock_guard lock(m_cutMutex);
  m_writesLeft = -1;
  m_deaf = false;
}

int CutBoard::Writes() {
  std::lock_guard lock(m_cutMutex);
  return m_writes;
}

bool CutBoard::Deaf() {
  std::lock_guard lock(m_cutMutex);
  return m_deaf;
}

void CutBoard::AtWrite(int n, std::function<void()> hook) {
  std::lock_guard lock(m_cutMutex);
  m_hookAt = n;
  m_hook = std::move(hook);
}

void CutBoard::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  std::function<void()> hook;
  bool deaf = false;
  {
    std::lock_guard lock(m_cutMutex);
    // A memory write starts with its command byte (0xC1 + word); no other byte of a frame is that
    // high.
    for (size_t i = 0; i < size && m_hookAt >= 0; ++i)
      if (data[i] > 0xC0 && m_hookAt-- == 0) hook = std::move(m_hook);
    deaf = m_deaf;
  }
  // Runs with the mutex released: a hook that calls back into this board would otherwise lock it
  // twice.
  if (hook) hook();
  if (deaf) return;
  const size_t before = answers.size();
  sim::SimKelvastD::Feed(data, size, answers);
  std::lock_guard lock(m_cutMutex);
  for (size_t i = before; i < answers.size(); ++i) {
    if (answers[i].echo.empty() || answers[i].echo[0] < CMD_EE_WRITE) continue;
    ++m_writes;
    // With 2 left, the second write brings the count to 0; its answer is already in the list and
    // still goes out. A count of 0 or -1 cuts nothing.
    if (m_writesLeft > 0 && --m_writesLeft == 0) m_deaf = true;
  }
}
