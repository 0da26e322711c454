#pragma once
// A simulated Kelvast(T) for the write hunt, behind a line that can go dead inside a write: after a
// set number of acknowledged writes the frames reach nobody until Speak (a cut cable). Every write
// frame is kept, heard or lost, so a hunt can see what was sent after a failure.
#include <cstdint>
#include <mutex>
#include <vector>

#include "simulator/SimDevice.h"
#include "simulator/SimKelvastT.h"

class DirectHuntBoard : public sim::SimDevice {
 public:
  explicit DirectHuntBoard(bool pt100) : m_board(pt100) {}

  sim::SimKelvastT& Board() { return m_board; }
  // After `acks` more acknowledged writes the line goes dead. With `storeFirst` the first write
  // after them still reaches the memory and only its reply is lost. acks < 0: never.
  void CutAfterWrites(int acks, bool storeFirst);
  // The line is whole again.
  void Speak();
  // The next `frames` reads of `address` get no answer at all.
  void LoseReads(uint16_t address, int frames);

  struct Write {
    uint16_t address;
    uint8_t value;
    bool lost;  // sent on a dead line: no reply came back
  };
  std::vector<Write> Writes() const;

  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;
  void ResetInput() override;
  uint32_t Baud() const override { return m_board.Baud(); }

 private:
  void TakeFrame(std::vector<sim::SimAnswer>& answers);

  mutable std::mutex m_mutex;
  sim::SimKelvastT m_board;
  std::vector<uint8_t> m_frame;
  std::vector<Write> m_writes;
  int m_acksBeforeCut = -1;
  bool m_storeFirst = false;
  bool m_cut = false;
  uint16_t m_lostReadAddress = 0;
  int m_readsToLose = 0;
};
