#pragma once
// A simulated Kelvast(D) for the write hunt: the board itself, behind a line that can go dead.
// After a set number of acknowledged writes the board hears nothing for a set number of frames
// (a cut cable: what is sent then never reaches its memory), and then answers again. Its zero
// reading can be set, to give the thermocouple calibration counts that lie below it.
#include <mutex>
#include <vector>

#include "simulator/SimDevice.h"
#include "simulator/SimKelvastD.h"

class HuntBoard : public sim::SimDevice {
 public:
  explicit HuntBoard(int family) : m_board(family) {}

  sim::SimKelvastD& Board() { return m_board; }
  // After `acks` more acknowledged writes, the next `frames` frames are lost. acks < 0: never.
  void CutAfter(int acks, int frames);
  // The thermocouple zero reading the board reports from now on; < 0: its own.
  void SetZeroReading(int count);
  // Writes the board acknowledged so far.
  int Acks() const;

  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;
  void ResetInput() override { m_board.ResetInput(); }
  uint32_t Baud() const override { return m_board.Baud(); }

 private:
  mutable std::mutex m_mutex;
  sim::SimKelvastD m_board;
  int m_acksBeforeCut = -1;
  int m_framesToLose = 0;
  bool m_cut = false;
  int m_acks = 0;
  int m_zero = -1;
};
