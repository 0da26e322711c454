#include "DirectBoardCheck.h"

#include <initializer_list>

#include "CDirectLink.h"
#include "DirectExchange.h"
#include "protocol/SCommands.h"

namespace {

// Offsets in a reply, echo included: the data of a read, the flag byte of a status.
constexpr size_t kDataOffset = 9;
constexpr size_t kFlagsOffset = 11;

uint16_t FlagBit(uint8_t flags, uint8_t bit) { return (flags & bit) != 0 ? 1 : 0; }

struct Group {
  bool status;       // the status exchange, else a read of two bytes at `address`
  uint16_t address;
  std::initializer_list<DirectBoardCheck::Item> items;
};

}  // namespace

void DirectBoardCheck::Clear() {
  m_recorded = {};
  m_pending = {};
  m_answers = {};
}

void DirectBoardCheck::Record(Item item, uint16_t value) {
  if (item >= 0 && item < kItemCount) m_recorded[item] = value;
}

void DirectBoardCheck::RecordFlags(uint8_t flags) {
  m_recorded[kAction] = FlagBit(flags, SFLAG_ACTION);
  m_recorded[kEmergency] = FlagBit(flags, SFLAG_EMERGENCY);
  m_recorded[kHold] = FlagBit(flags, SFLAG_HOLD);
}

DirectBoardCheck::Outcome DirectBoardCheck::Confirm(CDirectLink& link, const Values& pending) {
  m_pending = pending;
  m_answers = {};
  // A value is read when it was recorded and the write carries it over as read (or does not
  // write it at all).
  auto wanted = [&](Item item) {
    return m_recorded[item] && (!m_pending[item] || *m_pending[item] == *m_recorded[item]);
  };
  static const Group kGroups[] = {
      {false, SADDR_SENSOR_TYPE, {kSensorOutput}}, {false, SADDR_SERIAL, {kSerial}},
      {false, SADDR_LOT, {kLot}},                  {true, 0, {kAction, kEmergency, kHold}},
      {false, SADDR_THRESHOLD_MAX, {kMax}},        {false, SADDR_THRESHOLD_MIN, {kMin}},
  };
  for (const Group& g : kGroups) {
    bool needed = false;
    for (Item item : g.items) needed = needed || wanted(item);
    if (!needed) continue;
    const bool answered = g.status ? DirectStatusExchange(link) : DirectReadExchange(link, g.address);
    if (!answered) return Outcome::kNoAnswer;
    // A complete reply holds at least the expected length, so the offsets are inside it.
    const auto& reply = link.GetReceiveList();
    if (g.status) {
      const uint8_t flags = reply[kFlagsOffset];
      m_answers[kAction] = FlagBit(flags, SFLAG_ACTION);
      m_answers[kEmergency] = FlagBit(flags, SFLAG_EMERGENCY);
      m_answers[kHold] = FlagBit(flags, SFLAG_HOLD);
    } else {
      m_answers[*g.items.begin()] = static_cast<uint16_t>(reply[kDataOffset] << 8 | reply[kDataOffset + 1]);
    }
  }
  return Differing().empty() ? Outcome::kSame : Outcome::kOther;
}

std::vector<DirectBoardCheck::Item> DirectBoardCheck::Differing() const {
  std::vector<Item> differing;
  for (int i = 0; i < kItemCount; ++i) {
    if (!m_answers[i] || !m_recorded[i]) continue;
    if (*m_answers[i] == *m_recorded[i] || (m_pending[i] && *m_answers[i] == *m_pending[i])) continue;
    differing.push_back(static_cast<Item>(i));
  }
  return differing;
}
