#include "CutBoard.h"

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

void CutBoard::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  {
    std::lock_guard lock(m_cutMutex);
    if (m_deaf) return;
  }
  const size_t before = answers.size();
  sim::SimKelvastD::Feed(data, size, answers);
  std::lock_guard lock(m_cutMutex);
  for (size_t i = before; i < answers.size(); ++i) {
    if (answers[i].echo.empty() || answers[i].echo[0] < CMD_EE_WRITE) continue;
    ++m_writes;
    if (m_writesLeft > 0 && --m_writesLeft == 0) m_deaf = true;
  }
}
