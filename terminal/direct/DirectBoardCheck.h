#pragma once
// The Kelvast(T) the live display writes to must be the one it read. The display records what its
// reads gave: what tells one device from another (the sensor and output type bytes, the serial
// number and the lot, as the configuration program reads them) and the settings a write carries
// over when the user left them as read (the action, emergency action and hold status flags, the
// two thresholds). Before a write, and before every resend after Retry, Confirm reads them again
// over the direct link; a device put on the port in between, silently or while a Retry box was
// up, then shows as a difference and nothing of the write goes out.
//
// A setting the write changes may hold either its recorded value or the write's own (a write cut
// by a failure may have reached the device in part, and the same device must still pass when it
// goes out again). Such a setting is not read at all: a threshold cut between its two bytes holds
// neither, and the identity tells the devices apart anyway.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CDirectLink;

class DirectBoardCheck {
 public:
  enum Item {
    kSensorOutput,  // the bytes at 1 (sensor type, high) and 2 (output type, low)
    kSerial,
    kLot,
    kAction,     // the status flags, 0 or 1 each
    kEmergency,
    kHold,
    kMax,
    kMin,
    kItemCount
  };
  using Values = std::array<std::optional<uint16_t>, kItemCount>;

  // Forgets every recorded value.
  void Clear();
  // A value as the display's read of the device gave it; a later call replaces it.
  void Record(Item item, uint16_t value);
  // The action, emergency action and hold status of a status reply's flag byte.
  void RecordFlags(uint8_t flags);
  std::optional<uint16_t> Recorded(Item item) const { return m_recorded[item]; }

  enum class Outcome {
    kSame,      // every value read holds what was recorded (or what the write carries)
    kOther,     // another device: Differing() names what differs
    kNoAnswer,  // an exchange failed: nothing is known
  };
  // Reads the recorded values again over `link`, one exchange per group of values (the status
  // for the three flags, a two-byte read for each of the others), and only the groups that hold
  // a value to compare. `pending` holds the values the write about to go out carries.
  Outcome Confirm(CDirectLink& link, const Values& pending);
  // After a confirmation: the items whose value on the port is neither the recorded one nor the
  // write's, in item order.
  std::vector<Item> Differing() const;
  // After a confirmation: what the port answered for an item (nothing when it was not read).
  std::optional<uint16_t> Answer(Item item) const { return m_answers[item]; }

 private:
  Values m_recorded{};
  Values m_pending{};
  Values m_answers{};
};
