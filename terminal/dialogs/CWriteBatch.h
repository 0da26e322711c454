#pragma once
// Writes that belong together (the points of a calibration, a correction, the settings' words):
// every value is checked against what its word can hold before anything is sent, the whole batch
// is queued at once, and its acknowledgements are counted. A batch cut by a link failure keeps
// its coded words, so Retry sends exactly what the user asked for again, whole.
#include <cstdint>
#include <optional>
#include <vector>

#include "UnfinishedWrite.h"
#include "ui/WindowHandle.h"

class CWriteBatch {
 public:
  struct Write {
    uint8_t word;
    uint16_t coded;
  };

  // The coded form of a word's 14-bit pattern as the board stores it (a lot, a serial number, a
  // checksum, a word typed in raw), or nothing outside 0 to 0x3FFF.
  static std::optional<uint16_t> RawCoded(long long raw);

  // Forgets everything: no writes, not running, not cut.
  void Clear();
  // Adds the write of a 16-bit value. False, and the batch is refused, when the word cannot hold
  // value (nothing is ever cut or wrapped on its way to the board) or is no memory word.
  bool Add(uint8_t word, long long value);
  // Adds a 32-bit value over two words, the upper half to highWord. False as above.
  bool AddPair(uint8_t highWord, uint8_t lowWord, long long value);
  // True when a value given to Add or AddPair did not fit: such a batch is never sent.
  bool Refused() const { return m_refused; }
  bool Empty() const { return m_writes.empty(); }
  const std::vector<Write>& Writes() const { return m_writes; }

  // Queues every write to `window`, within the caller's CLinkDialog::LinkPause. Starts the
  // acknowledgement count afresh and clears the cut mark. False, with nothing sent, for a refused
  // or empty batch.
  // False too when the link refuses a write: the writes after it are not queued, and the window
  // gets the link's one failure for it; the batch then counts as cut.
  bool Send(const plat::MessageTargetPtr& window);
  // Counts one acknowledgement. True when it completes the batch.
  bool Acknowledge();
  bool Running() const { return m_running; }
  int Acknowledged() const { return m_acknowledged; }
  // The link failed while the batch was on its way: the board may hold part of it.
  void MarkCut();
  bool Cut() const { return m_cut; }
  // Adds a write whose value is coded already (a calibration's words, checked where they were
  // worked out). False, and the batch is refused, for a word that is no memory word.
  bool AddCoded(uint8_t word, uint16_t coded);

  // For a window that closes under the batch (CLinkDialog::WriteOnTheWire): the writes the board
  // has not acknowledged, every one of them queued while the batch is on its way, none to be sent
  // while it is cut. Nothing before the batch is sent and once the board has acknowledged it whole.
  std::optional<UnfinishedWrite> Unfinished() const;
  // The same for a batch that a dialog sends a write at a time, in the batch's order: the write of
  // `word` is on the wire (or was, when a link failure cut it) and the writes after it are to go.
  // Nothing when `word` is none of the batch's.
  std::optional<UnfinishedWrite> UnfinishedFrom(uint8_t word, bool cut) const;

 private:
  std::vector<Write> m_writes;
  bool m_refused = false;
  bool m_running = false;
  bool m_cut = false;
  int m_acknowledged = 0;
};
