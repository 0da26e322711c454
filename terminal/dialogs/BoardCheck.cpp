/*
 * Keeps one entry per memory word, with the value the dialog read and, during a confirmation, the
 * pending and answered values beside it. Record and its callers fill the entries; Start turns them
 * into read requests, TakeAnswer files the replies, and Differing compares once the last has come.
 * Values are held as plain 14-bit numbers, so coded batch words are decoded before they are stored
 * or compared.
 */
#include "BoardCheck.h"

#include <algorithm>

#include "CWriteBatch.h"
#include "protocol/CommandCodes.h"

namespace {

// The 14-bit value of a coded word (two 7-bit groups, high group in the upper byte).
uint16_t Value14OfCoded(uint16_t coded) {
  // 0x0105 gives 1 * 128 + 5 = 133.
  return static_cast<uint16_t>(((coded >> 8) & 0x7F) * 128 + (coded & 0x7F));
}

}  // namespace

void BoardCheck::Clear() {
  m_words.clear();
  m_running = false;
}

BoardCheck::Entry* BoardCheck::Find(uint8_t word) {
  for (Entry& e : m_words)
    if (e.word == word) return &e;
  return nullptr;
}

const BoardCheck::Entry* BoardCheck::Find(uint8_t word) const {
  for (const Entry& e : m_words)
    if (e.word == word) return &e;
  return nullptr;
}

void BoardCheck::Record(uint8_t word, uint16_t value14) {
  if (!IsMemoryWord(word)) return;
  value14 &= EE_WORD_MASK;
  if (Entry* e = Find(word)) {
    e->recorded = value14;
    return;
  }
  // Inserting before the first larger word keeps the order that Start and Differing pass on; Find
  // has already ruled out a duplicate.
  const auto at = std::find_if(m_words.begin(), m_words.end(), [&](const Entry& e) { return e.word > word; });
  m_words.insert(at, Entry{word, value14, std::nullopt, std::nullopt});
}

bool BoardCheck::RecordReply(const ReplyFrame& reply, const std::vector<uint8_t>& words) {
  // A smaller header would wrap round in the subtraction below and could pass for a high word
  // number.
  if (reply.Header() < CMD_EE_WRITE) return false;
  const auto word = static_cast<uint8_t>(reply.Header() - CMD_EE_WRITE);
  if (!IsMemoryWord(word) || std::find(words.begin(), words.end(), word) == words.end()) return false;
  Record(word, reply.Raw());
  return true;
}

bool BoardCheck::Recorded(uint8_t word) const { return Find(word) != nullptr; }

bool BoardCheck::RecordedAll(const std::vector<uint8_t>& words) const {
  return std::all_of(words.begin(), words.end(), [&](uint8_t w) { return Recorded(w); });
}

std::optional<uint16_t> BoardCheck::Value(uint8_t word) const {
  if (const Entry* e = Find(word)) return e->recorded;
  return std::nullopt;
}

void BoardCheck::RecordWrites(const CWriteBatch& batch) {
  for (const CWriteBatch::Write& w : batch.Writes()) Record(w.word, Value14OfCoded(w.coded));
}

std::vector<LinkRequest> BoardCheck::Start(const CWriteBatch* pending) {
  std::vector<LinkRequest> requests;
  for (Entry& e : m_words) {
    e.pending.reset();
    e.answer.reset();
    requests.push_back({CMD_EE_READ, e.word});
  }
  // Batch words that were never recorded are passed over: they are not read again, so there is
  // nothing to compare.
  if (pending != nullptr)
    for (const CWriteBatch::Write& w : pending->Writes())
      if (Entry* e = Find(w.word)) e->pending = Value14OfCoded(w.coded);
  m_running = !m_words.empty();
  return requests;
}

bool BoardCheck::TakeAnswer(const ReplyFrame& reply) {
  if (!m_running || reply.Header() < CMD_EE_WRITE) return false;
  Entry* e = Find(static_cast<uint8_t>(reply.Header() - CMD_EE_WRITE));
  if (e == nullptr) return false;
  e->answer = static_cast<uint16_t>(reply.Raw() & EE_WORD_MASK);
  // Looks for entries still unanswered instead of counting replies, so a second answer for one
  // word cannot end the confirmation early.
  m_running = std::any_of(m_words.begin(), m_words.end(), [](const Entry& x) { return !x.answer; });
  return true;
}

std::vector<uint8_t> BoardCheck::Differing() const {
  std::vector<uint8_t> differing;
  for (const Entry& e : m_words) {
    // A word without an answer is not reported, so an empty result means a match only after every
    // answer has come.
    if (!e.answer) continue;
    if (*e.answer == e.recorded || (e.pending && *e.answer == *e.pending)) continue;
    differing.push_back(e.word);
  }
  return differing;
}

std::optional<uint16_t> BoardCheck::Answer(uint8_t word) const {
  if (const Entry* e = Find(word)) return e->answer;
  return std::nullopt;
}
