/*
 * Keeps the request sequences as constant arrays and hands them out as spans, so nothing is copied
 * and a span stays valid as long as the program runs. Where a sequence depends on the board
 * family, the accessor picks the array. DisplayWords, CalibrationWords and CalibrationPoll answer
 * an unknown family with an empty span, while DisplayPoll and OffsetPoll fall back to their
 * channel 2 batch.
 */
#include "protocol/ReadBatches.h"

#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

namespace {

constexpr LinkRequest Word(uint8_t word) { return {CMD_EE_READ, word}; }
constexpr LinkRequest Channel(uint8_t command) { return {command, 0}; }

constexpr LinkRequest kCh1 = Channel(CMD_READ_CH1);
constexpr LinkRequest kCh2 = Channel(CMD_READ_CH2);
constexpr LinkRequest kStatus = Channel(CMD_READ_STATUS);
constexpr LinkRequest kZero = Channel(CMD_READ_ZERO);

bool Resistive(int family) { return family == FAMILY_RESISTIVE; }
bool Known(int family) { return family == FAMILY_RESISTIVE || family == FAMILY_TC_K || family == FAMILY_TC_J; }

constexpr LinkRequest kDisplayResistive[] = {
    Word(EE_CAL_18), Word(EE_CAL_20), Word(EE_CAL_22), Word(EE_CAL_24), Word(EE_CAL_14), Word(EE_CAL_16),
    Word(EE_CAL_10), Word(EE_CAL_12), Word(EE_DISPLAY_OFFSET), Word(EE_THRESHOLD_MIN), Word(EE_THRESHOLD_MAX),
    Word(EE_ACTION)};
// Seventeen requests against twelve for a resistive board; in both arrays a new word belongs
// before word 8, whose reply marks the end of the batch.
constexpr LinkRequest kDisplayThermocouple[] = {
    Word(EE_CAL_24), Word(EE_CAL_26), Word(EE_CAL_28), Word(EE_CAL_30), Word(EE_CAL_16), Word(EE_CAL_18),
    Word(EE_CAL_12), Word(EE_CAL_14), Word(EE_SENSOR_TYPE_COPY), Word(EE_CAL_10), Word(EE_CAL_04),
    Word(EE_CAL_20), Word(EE_CAL_22), Word(EE_DISPLAY_OFFSET), Word(EE_THRESHOLD_MIN), Word(EE_THRESHOLD_MAX),
    Word(EE_ACTION)};

constexpr LinkRequest kBoardIdentity[] = {Word(EE_LOT), Word(EE_SERIAL)};
constexpr LinkRequest kDisplayIdentity[] = {Word(EE_OUTPUT_TYPE), Word(EE_LOT), Word(EE_SERIAL)};

// The main channel takes every other place, so one round of twelve requests reads it six times and
// each remaining item once.
constexpr LinkRequest kDisplayPollCh1[] = {kCh1, kStatus, kCh1, Word(EE_SENSOR_TYPE), kCh1, Word(EE_OUTPUT_TYPE),
                                           kCh1, Word(EE_LOT), kCh1, Word(EE_SERIAL), kCh1, kCh2};
constexpr LinkRequest kDisplayPollCh2[] = {kCh2, kStatus, kCh2, Word(EE_SENSOR_TYPE), kCh2, Word(EE_OUTPUT_TYPE),
                                           kCh2, Word(EE_LOT), kCh2, Word(EE_SERIAL), kCh2, kCh1};
constexpr LinkRequest kOffsetPollCh1[] = {kCh1, kStatus, kCh1, Word(EE_SENSOR_TYPE), kCh1, kCh2};
constexpr LinkRequest kOffsetPollCh2[] = {kCh2, kStatus, kCh2, Word(EE_SENSOR_TYPE), kCh2, kCh1};

constexpr LinkRequest kCalibrationResistive[] = {Word(EE_CAL_18), Word(EE_CAL_20), Word(EE_CAL_22), Word(EE_CAL_24),
                                                 Word(EE_CAL_14), Word(EE_CAL_16), Word(EE_CAL_10), Word(EE_CAL_12)};
// Words 22 and 24 each appear twice, and word 22 comes seventh as well as last, so the word number
// alone does not tell that the batch has ended.
constexpr LinkRequest kCalibrationThermocouple[] = {
    Word(EE_CAL_18), kZero,           Word(EE_CAL_24), Word(EE_CAL_26), Word(EE_CAL_28), Word(EE_CAL_30),
    Word(EE_CAL_22), Word(EE_CAL_24), Word(EE_CAL_04), Word(EE_CAL_10), Word(EE_CAL_20), Word(EE_CAL_22)};
constexpr LinkRequest kCalibrationPollResistive[] = {kCh1, kCh2};
constexpr LinkRequest kCalibrationPollThermocouple[] = {kZero, kCh2, kCh1};

// Ends with the same two requests as kKtyPoll, so the opening already brings one full polling
// round.
constexpr LinkRequest kKtyOpening[] = {Word(EE_CAL_24), Word(EE_CAL_22), Word(EE_CAL_14), Word(EE_CAL_16), kCh2,
                                       Word(EE_SENSOR_TYPE)};
constexpr LinkRequest kKtyPoll[] = {kCh2, Word(EE_SENSOR_TYPE)};

constexpr LinkRequest kThermocoupleOpening[] = {kZero, Word(EE_CAL_04), Word(EE_CAL_10), Word(EE_CAL_12),
                                                Word(EE_CAL_14), Word(EE_CAL_16)};
constexpr LinkRequest kThermocouplePoll[] = {kCh1, kCh2, Word(EE_SENSOR_TYPE), Word(EE_TC_GAIN)};

constexpr LinkRequest kIdentity[] = {Word(EE_SENSOR_TYPE), Word(EE_LOT), Word(EE_SERIAL)};
constexpr LinkRequest kLotAndSerial[] = {Word(EE_LOT), Word(EE_SERIAL)};
constexpr LinkRequest kSettingsBoard[] = {Word(EE_SENSOR_TYPE), Word(EE_LOT),    Word(EE_SERIAL), Word(EE_CAL_10),
                                          Word(EE_CAL_12),      Word(EE_CAL_20), Word(EE_CAL_22)};

}  // namespace

std::span<const LinkRequest> ReadBatches::DisplayWords(int family) {
  // Must come before the Resistive test: the last return takes whatever is left, so family 3 would
  // otherwise get the thermocouple words. A caller has to test for an empty span before using
  // back() on it.
  if (!Known(family)) return {};
  if (Resistive(family)) return kDisplayResistive;
  return kDisplayThermocouple;
}

std::span<const LinkRequest> ReadBatches::BoardIdentity() { return kBoardIdentity; }
std::span<const LinkRequest> ReadBatches::DisplayIdentity() { return kDisplayIdentity; }

std::span<const LinkRequest> ReadBatches::DisplayPoll(int family) {
  // No Known check here: a type not read yet, say -1, falls through to channel 2, and that batch
  // asks for word 58, so polling can still learn the type.
  if (Resistive(family)) return kDisplayPollCh1;
  return kDisplayPollCh2;
}

std::span<const LinkRequest> ReadBatches::OffsetPoll(int family) {
  if (Resistive(family)) return kOffsetPollCh1;
  return kOffsetPollCh2;
}

std::span<const LinkRequest> ReadBatches::CalibrationWords(int family) {
  if (!Known(family)) return {};
  if (Resistive(family)) return kCalibrationResistive;
  return kCalibrationThermocouple;
}

std::span<const LinkRequest> ReadBatches::CalibrationPoll(int family) {
  // An unknown family gets no requests at all, unlike in DisplayPoll and OffsetPoll: these batches
  // hold no word 58 that could reveal the type.
  if (!Known(family)) return {};
  if (Resistive(family)) return kCalibrationPollResistive;
  return kCalibrationPollThermocouple;
}

std::span<const LinkRequest> ReadBatches::KtyOpening() { return kKtyOpening; }
std::span<const LinkRequest> ReadBatches::KtyPoll() { return kKtyPoll; }
std::span<const LinkRequest> ReadBatches::ThermocoupleOpening() { return kThermocoupleOpening; }
std::span<const LinkRequest> ReadBatches::ThermocouplePoll() { return kThermocouplePoll; }
std::span<const LinkRequest> ReadBatches::Identity() { return kIdentity; }
std::span<const LinkRequest> ReadBatches::LotAndSerial() { return kLotAndSerial; }
std::span<const LinkRequest> ReadBatches::SettingsBoard() { return kSettingsBoard; }
