#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "simulator/SimKelvastD.h"

// A board that answers the first N writes it is given and then goes deaf (no echo, no reply)
// until Resume: a write batch cut by a link failure. It counts the writes it took, and runs a hook
// as a given write arrives.
class CutBoard : public sim::SimKelvastD {
 public:
  using sim::SimKelvastD::SimKelvastD;
  void CutAfterWrites(int n);
  void Resume();
  // True from the write that cut the batch until Resume.
  bool Deaf();
  // The memory writes the board has taken (a write sent again counts again).
  int Writes();
  // Calls `hook` on the board's thread as the memory write numbered `n` (0 = the next one)
  // arrives, heard or not, before it is answered.
  void AtWrite(int n, std::function<void()> hook);
  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;

 private:
  std::mutex m_cutMutex;
  int m_writesLeft = -1;
  bool m_deaf = false;
  int m_writes = 0;
  int m_hookAt = -1;  // writes still to pass before the hook; -1: none
  std::function<void()> m_hook;
};
