#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "simulator/SimKelvastD.h"

// Board A, which takes the first write of one word but whose answer to it is lost on the way back
// (no echo, no reply); from the next request on, board B answers in its place on the same port.
class SwapOnWriteBoard : public sim::SimKelvastD {
 public:
  SwapOnWriteBoard(int family, uint8_t word, const MemoryImage& boardB);
  // Board A's memory as it was when B took its place; nothing before.
  std::optional<MemoryImage> BoardA();
  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;

 private:
  std::mutex m_swapMutex;
  const uint8_t m_word;
  const MemoryImage m_boardB;
  std::optional<MemoryImage> m_boardA;
};
