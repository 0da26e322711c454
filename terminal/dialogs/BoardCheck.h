#pragma once
// The board a dialog writes to must be the board it read. A dialog records the words its read
// gave (the identity words and every stored word a write carries over unchanged or converts
// with); before a write batch, and before every resend after Retry, the base reads them again
// (CLinkDialog::ConfirmBoard) and the check compares. A board swapped on the port, silently or
// while a Retry box was up, then shows as a difference, and nothing of the batch goes out.
//
// A word the batch about to go out writes may hold either its recorded value or the batch's own:
// a batch cut by a link failure may have reached the board in part, and the same board must
// still pass when the batch goes out again.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"

class CWriteBatch;

class BoardCheck {
 public:
  // The words that tell one board from another whatever a dialog writes: sensor type, lot and
  // serial number. Two unnumbered boards of one type show the same here; the carried words a
  // dialog adds are then what can tell them apart.
  static constexpr std::array<uint8_t, 3> kIdentityWords{EE_SENSOR_TYPE, EE_LOT, EE_SERIAL};

  // Forgets every recorded word (and any confirmation under way).
  void Clear();
  // A word as the dialog's read of the board gave it (14-bit value). A later call for the same
  // word replaces it.
  void Record(uint8_t word, uint16_t value14);
  // A word-read reply (header 0xC1 + word) recorded as above, when `word` is in `words`. True when
  // it was recorded.
  bool RecordReply(const ReplyFrame& reply, const std::vector<uint8_t>& words);
  bool Recorded(uint8_t word) const;
  // Every word of `words` has been recorded.
  bool RecordedAll(const std::vector<uint8_t>& words) const;
  std::optional<uint16_t> Value(uint8_t word) const;
  bool Empty() const { return m_words.empty(); }
  // A batch the board acknowledged whole (and, where the dialog reads it back, holds): its words
  // now hold the batch's values.
  void RecordWrites(const CWriteBatch& batch);

  // ---- one confirmation ----------------------------------------------------------------------
  // Starts a confirmation and gives its read requests, one per recorded word in word order.
  // `pending` is the batch that goes out once the board is confirmed: its words may hold its
  // values too.
  std::vector<LinkRequest> Start(const CWriteBatch* pending = nullptr);
  bool Running() const { return m_running; }
  // A reply of the confirmation's read. True when it answers one of its words; the confirmation
  // is then over once every word has its answer (Running false).
  bool TakeAnswer(const ReplyFrame& reply);
  // Abandons the confirmation under way (a link failure).
  void Abandon() { m_running = false; }
  // After a confirmation: the words whose value on the port is neither the recorded one nor the
  // pending batch's, in word order. Empty: the board is the one the dialog read.
  std::vector<uint8_t> Differing() const;
  // After a confirmation: what the port answered for a word (nothing when it was not asked).
  std::optional<uint16_t> Answer(uint8_t word) const;

 private:
  struct Entry {
    uint8_t word;
    uint16_t recorded;
    std::optional<uint16_t> pending;  // the value the pending batch writes
    std::optional<uint16_t> answer;   // the value read during the confirmation
  };
  Entry* Find(uint8_t word);
  const Entry* Find(uint8_t word) const;

  std::vector<Entry> m_words;  // in word order
  bool m_running = false;
};
