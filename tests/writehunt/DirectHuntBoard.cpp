/*
 * Sits in front of a simulated board and can make its line fail at a chosen write or lose chosen
 * reads. Feed gathers bytes into frames of seven, and TakeFrame passes each on, swallows it or
 * cuts the line. Writes that were acknowledged or lost to the cut are noted for the test. One
 * mutex guards the state; TakeFrame runs under Feed's lock.
 */
#include "DirectHuntBoard.h"

#include "protocol/SCommands.h"
#include "protocol/SFrame.h"

void DirectHuntBoard::CutAfterWrites(int acks, bool storeFirst) {
  std::lock_guard lock(m_mutex);
  // With 2, two writes are acknowledged and the third brings the cut; -1, as Speak sets it, means
  // no cut.
  m_acksBeforeCut = acks;
  m_storeFirst = storeFirst;
  m_cut = false;
}

void DirectHuntBoard::Speak() {
  std::lock_guard lock(m_mutex);
  m_acksBeforeCut = -1;
  m_cut = false;
  m_frame.clear();
  m_board.ResetInput();
}

void DirectHuntBoard::LoseReads(uint16_t address, int frames) {
  std::lock_guard lock(m_mutex);
  m_lostReadAddress = address;
  m_readsToLose = frames;
}

std::vector<DirectHuntBoard::Write> DirectHuntBoard::Writes() const {
  std::lock_guard lock(m_mutex);
  return m_writes;
}

void DirectHuntBoard::ResetInput() {
  std::lock_guard lock(m_mutex);
  m_frame.clear();
  m_board.ResetInput();
}

void DirectHuntBoard::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < size; ++i) {
    if (m_frame.empty() && data[i] != SFRAME_START) continue;
    m_frame.push_back(data[i]);
    if (m_frame.size() == 7) TakeFrame(answers);
  }
}

void DirectHuntBoard::TakeFrame(std::vector<sim::SimAnswer>& answers) {
  const std::vector<uint8_t> frame = std::move(m_frame);
  m_frame.clear();
  const bool write = frame[1] == SCMD_WRITE;
  const auto address = static_cast<uint16_t>(frame[2] << 8 | frame[3]);
  if (frame[1] == SCMD_READ && address == m_lostReadAddress && m_readsToLose > 0) {
    --m_readsToLose;
    return;
  }
  if (m_cut) {
    if (write) m_writes.push_back({address, frame[4], true});
    return;
  }
  if (write && m_acksBeforeCut == 0) {
    // The line dies with this frame.
    m_cut = true;
    m_writes.push_back({address, frame[4], true});
    if (m_storeFirst) {
      // The board stores the write, but its answer is dropped, so the sender cannot tell.
      std::vector<sim::SimAnswer> lost;
      m_board.Feed(frame.data(), frame.size(), lost);
    }
    return;
  }
  const size_t from = answers.size();
  m_board.Feed(frame.data(), frame.size(), answers);
  // Starts at this frame's own answers, since the caller's list may hold earlier ones.
  for (size_t i = from; i < answers.size(); ++i) {
    const sim::SimAnswer& a = answers[i];
    if (a.echo.size() < 2 || a.echo[1] != SCMD_WRITE || a.reply.empty()) continue;
    m_writes.push_back({address, frame[4], false});
    if (m_acksBeforeCut > 0) --m_acksBeforeCut;
  }
}
