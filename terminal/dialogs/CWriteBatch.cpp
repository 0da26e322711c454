/*
 * Collects coded writes, queues them in one go and follows them by a count of acknowledgements.
 * One value that does not fit refuses the whole batch until Clear. Running and cut exclude each
 * other: Send starts the run, and either the last acknowledgement or MarkCut ends it. The writes
 * stay in place afterwards, so Send can queue the same batch again.
 */
#include "CWriteBatch.h"

#include "LinkGlobals.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

std::optional<uint16_t> CWriteBatch::RawCoded(long long raw) {
  if (raw < 0 || raw > EE_WORD_MASK) return std::nullopt;
  // Bits 7 to 13 go to the upper byte, bits 0 to 6 stay in the lower: 133 becomes 0x0105.
  return static_cast<uint16_t>((raw >> 7) << 8 | (raw & 0x7F));
}

void CWriteBatch::Clear() {
  m_writes.clear();
  m_refused = m_running = m_cut = false;
  m_acknowledged = 0;
}

bool CWriteBatch::Add(uint8_t word, long long value) {
  const auto coded = g_valueCodec.TryEncode16(value);
  if (!coded || !IsMemoryWord(word)) {
    m_refused = true;
    return false;
  }
  m_writes.push_back({word, *coded});
  return true;
}

bool CWriteBatch::AddPair(uint8_t highWord, uint8_t lowWord, long long value) {
  const auto coded = g_valueCodec.TryEncode32(value);
  // Both words are checked before either is added, so a refusal never leaves half a pair in the
  // list.
  if (!coded || !IsMemoryWord(highWord) || !IsMemoryWord(lowWord)) {
    m_refused = true;
    return false;
  }
  m_writes.push_back({highWord, static_cast<uint16_t>(*coded >> 16)});
  m_writes.push_back({lowWord, static_cast<uint16_t>(*coded & 0xFFFF)});
  return true;
}

bool CWriteBatch::AddCoded(uint8_t word, uint16_t coded) {
  if (!IsMemoryWord(word)) {
    m_refused = true;
    return false;
  }
  m_writes.push_back({word, coded});
  return true;
}

bool CWriteBatch::Send(const plat::MessageTargetPtr& window) {
  if (m_refused || m_writes.empty()) return false;
  // Set before the loop because MarkCut does nothing on a batch that is not running.
  m_running = true;
  m_cut = false;
  m_acknowledged = 0;
  for (const Write& w : m_writes) {
    if (!g_deviceLink.SendCommand(CMD_EE_WRITE, window, w.coded, w.word)) {
      // The link turned this write away and has posted its failure: nothing after it may follow.
      MarkCut();
      return false;
    }
  }
  return true;
}

bool CWriteBatch::Acknowledge() {
  if (!m_running) return false;
  // Acknowledgements are counted, not matched to words; the caller must pass on only those of this
  // batch.
  if (++m_acknowledged < static_cast<int>(m_writes.size())) return false;
  m_running = false;
  return true;
}

void CWriteBatch::MarkCut() {
  if (!m_running) return;
  m_running = false;
  m_cut = true;
}

std::optional<UnfinishedWrite> CWriteBatch::Unfinished() const {
  if (!m_running && !m_cut) return std::nullopt;
  UnfinishedWrite write;
  // The count serves as an index, which relies on acknowledgements coming in sending order: with 2
  // of 5 acknowledged, entries 2 to 4 are left.
  for (size_t i = static_cast<size_t>(m_acknowledged); i < m_writes.size(); ++i)
    write.toGo.push_back({m_writes[i].word, m_writes[i].coded});
  if (write.toGo.empty()) return std::nullopt;
  write.queued = m_running ? write.toGo.size() : 0;
  write.cut = m_cut;
  return write;
}

std::optional<UnfinishedWrite> CWriteBatch::UnfinishedFrom(uint8_t word, bool cut) const {
  auto it = m_writes.begin();
  while (it != m_writes.end() && it->word != word) ++it;
  if (it == m_writes.end()) return std::nullopt;
  UnfinishedWrite write;
  for (; it != m_writes.end(); ++it) write.toGo.push_back({it->word, it->coded});
  // Sent one at a time, only the first of these writes can be on the wire.
  write.queued = cut ? 0 : 1;
  write.cut = cut;
  return write;
}
