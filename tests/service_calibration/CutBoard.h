#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "simulator/SimKelvastD.h"

// A board that answers the first N writes it is given and then goes deaf (no echo, no reply)
// until Resume: a write batch cut by a link failure. It counts the writes it took.
class CutBoard : public sim::SimKelvastD {
 public:
  using sim::SimKelvastD::SimKelvastD;
  void CutAfterWrites(int n);
  void Resume();
  // True from the write that cut the batch until Resume.
  bool Deaf();
  // The memory writes the board has taken (a write sent again counts again).
  int Writes();
  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;

 private:
  std::mutex m_cutMutex;
  int m_writesLeft = -1;
  bool m_deaf = false;
  int m_writes = 0;
};
