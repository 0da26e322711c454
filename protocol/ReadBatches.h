#pragma once
// The batches of requests the device dialogs queue to read a Kelvast(D), named once and in the
// order they go on the wire. A request is a command code and, for CMD_EE_READ, the word number
// (its value field; every word number is below 128, so it travels as itself). The order matters
// beyond taste: a dialog acts on the reply of a batch's last request (word 8 starts the live
// display's polling, word 12 or 22 the calibration dialog's presets), and a threshold is turned
// into degrees with the words that came before it.
#include <cstdint>
#include <span>

struct LinkRequest {
  uint8_t command;
  uint8_t word;  // the word number of a CMD_EE_READ; 0 for the channel, zero and status reads

  bool operator==(const LinkRequest&) const = default;
};

class ReadBatches {
 public:
  // The live display (both builds) and the offset dialog, once the sensor type is known: the
  // calibration words, word 48, the thresholds and word 8, last. Empty for an unknown family.
  static std::span<const LinkRequest> DisplayWords(int family);
  // The words that, with word 58, tell one board from another: lot and serial number. The offset
  // dialog reads them with its calibration words, so that a write can make sure it goes to the
  // board it read.
  static std::span<const LinkRequest> BoardIdentity();
  // The words the live display's polling shows besides word 58 (output type, lot, serial
  // number), read with its calibration words: a poll that brings other values shows another
  // board on the port.
  static std::span<const LinkRequest> DisplayIdentity();
  // The live display's polling batch of twelve requests: main channel M (channel 1 on a resistive
  // board, channel 2 on any other, a type not read yet included) and the other channel S:
  // M, status, M, word 58, M, word 56, M, word 60, M, word 62, M, S.
  static std::span<const LinkRequest> DisplayPoll(int family);
  // The offset dialog's polling batch: M, status, M, word 58, M, S.
  static std::span<const LinkRequest> OffsetPoll(int family);

  // The calibration dialog's words once the sensor type is known (the thermocouple batch starts
  // with word 18 and a zero reading). Empty for an unknown family.
  static std::span<const LinkRequest> CalibrationWords(int family);
  // The calibration dialog's polling batch: channels 1 and 2 on a resistive board; zero reading,
  // channel 2, channel 1 on a thermocouple board. Empty for an unknown family.
  static std::span<const LinkRequest> CalibrationPoll(int family);

  // The KTY calibration dialog (resistive boards): its opening batch and its polling batch.
  static std::span<const LinkRequest> KtyOpening();
  static std::span<const LinkRequest> KtyPoll();

  // The thermocouple calibration dialog: the zero reading and the gain points at its opening,
  // and its polling batch (channels, word 58, the gain word 6 last).
  static std::span<const LinkRequest> ThermocoupleOpening();
  static std::span<const LinkRequest> ThermocouplePoll();

  // What tells one board from another whatever a dialog writes: the sensor type, the lot and the
  // serial number; and the lot and serial number alone, for a dialog that reads word 58 first.
  static std::span<const LinkRequest> Identity();
  static std::span<const LinkRequest> LotAndSerial();
  // The settings dialog's reading of the board it writes to: the identity, then the counts of
  // both families' main lines (words 10 and 12, 20 and 22), which differ from board to board.
  static std::span<const LinkRequest> SettingsBoard();
};
