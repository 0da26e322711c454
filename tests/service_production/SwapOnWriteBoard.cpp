/*
 * Hands every feed to the base simulator, then searches only the answers that feed added for an
 * echo of the watched write. The first match swaps the memory images, under the mutex that BoardA
 * also takes.
 */
#include "SwapOnWriteBoard.h"

#include "protocol/CommandCodes.h"

SwapOnWriteBoard::SwapOnWriteBoard(int family, uint8_t word, const MemoryImage& boardB)
    : sim::SimKelvastD(family), m_word(word), m_boardB(boardB) {}

std::optional<MemoryImage> SwapOnWriteBoard::BoardA() {
  std::lock_guard lock(m_swapMutex);
  return m_boardA;
}

void SwapOnWriteBoard::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  const size_t before = answers.size();
  sim::SimKelvastD::Feed(data, size, answers);
  std::lock_guard lock(m_swapMutex);
  // The swap happens once: later writes of this word are answered from B's memory.
  if (m_boardA) return;
  for (size_t i = before; i < answers.size(); ++i) {
    if (answers[i].echo.empty() || answers[i].echo[0] != CMD_EE_WRITE + m_word) continue;
    // A holds the word now; its answer, and whatever came in with the write, goes nowhere.
    m_boardA = Memory();
    SetMemory(m_boardB);
    answers.resize(i);
    return;
  }
}
