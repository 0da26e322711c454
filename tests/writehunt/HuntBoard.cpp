/*
 * Passes bytes to the board singly, so an acknowledgement inside a buffer can cut the line before
 * the next byte; one mutex guards all state here.
 */
#include "HuntBoard.h"

void HuntBoard::CutAfter(int acks, int frames) {
  std::lock_guard lock(m_mutex);
  m_acksBeforeCut = acks;
  m_framesToLose = frames;
  // Feed cuts only when its countdown reaches zero, so zero acks must cut here.
  m_cut = acks == 0 && frames > 0;
}

void HuntBoard::SetZeroReading(int count) {
  std::lock_guard lock(m_mutex);
  m_zero = count;
}

int HuntBoard::Acks() const {
  std::lock_guard lock(m_mutex);
  return m_acks;
}

void HuntBoard::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    // With two frames to lose, the third byte with its high bit set revives the line and is itself
    // heard.
    if (m_cut && (b & 0x80)) {
      // A frame starts on a dead line: lost, until enough have been.
      if (m_framesToLose > 0) {
        --m_framesToLose;
      } else {
        m_cut = false;
      }
    }
    if (m_cut) continue;
    std::vector<sim::SimAnswer> got;
    m_board.Feed(&b, 1, got);
    for (auto& a : got) {
      const bool ack = !a.echo.empty() && a.echo[0] > 0xC0 && !a.reply.empty();
      if (ack) {
        ++m_acks;
        if (m_acksBeforeCut > 0 && --m_acksBeforeCut == 0 && m_framesToLose > 0) m_cut = true;
      }
      if (m_zero >= 0 && !a.echo.empty() && a.echo[0] == 0x85 && a.reply.size() == 4) {
        // Two 7-bit halves carry the count, 300 as 2 and 44, so the last byte is recomputed over
        // them.
        a.reply[1] = static_cast<uint8_t>((m_zero >> 7) & 0x7F);
        a.reply[2] = static_cast<uint8_t>(m_zero & 0x7F);
        a.reply[3] = static_cast<uint8_t>(~(a.reply[0] + a.reply[1] + a.reply[2]) & 0x7F);
      }
      answers.push_back(std::move(a));
    }
  }
}
