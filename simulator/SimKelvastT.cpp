/*
 * Plays a device that keeps its settings in a byte map and speaks 7-byte frames. Feed looks for
 * the start byte, checks the sum of each candidate frame and hands the valid ones to Answer, which
 * builds the reply and closes it with a check byte. The measured value and the flags are derived
 * from the temperature and the map at each request, so a written threshold or sensor type counts
 * from the next status on. The public methods take the mutex; Answer and the methods ending in
 * Locked rely on the caller holding it.
 */
#include "simulator/SimKelvastT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "protocol/SCommands.h"
#include "protocol/SFrame.h"

namespace sim {
namespace {

// Stores the high byte first: 1000 is 0x03E8 and becomes 03, E8. The masks wrap the address within
// the map, so callers that must not wrap have to check it first.
void Put16(SimKelvastT::ByteMap& m, uint16_t address, uint16_t value) {
  m[address & 0xFF] = static_cast<uint8_t>(value >> 8);
  m[(address + 1) & 0xFF] = static_cast<uint8_t>(value);
}

// Appends the byte that makes everything after the echo add up to 0 modulo 256, with the device's
// own arithmetic like the frame check below.
void Close(std::vector<uint8_t>& reply) {
  unsigned sum = 0;
  for (uint8_t b : reply) sum += b;
  // The outer modulo turns 256 into 0 when the sum is already a multiple of 256. A reply of 04 00
  // is closed with FC.
  reply.push_back(static_cast<uint8_t>((256 - sum % 256) % 256));
}

// The wire rules of an 'S' frame, checked with arithmetic of the device's own rather than the
// protocol library's: the library builds the frames under test, so a fault there must not hide in
// the check.
bool SumsToZero(const uint8_t* f) {
  unsigned sum = 0;
  for (int i = 0; i < 7; ++i) sum += f[i];
  return sum % 256 == 0;
}

// The rule a frame breaks, as a line for the wire log; empty when it keeps them all.
std::string BrokenRule(const uint8_t* f) {
  char text[96];
  auto hex = [&](const char* why) {
    std::snprintf(text, sizeof text, "%s in frame %02X %02X %02X %02X %02X %02X %02X", why, f[0], f[1],
                  f[2], f[3], f[4], f[5], f[6]);
    return std::string(text);
  };
  // Checked first, because the other fields mean nothing in a frame with a wrong sum.
  if (!SumsToZero(f)) return hex("wrong checksum");
  const unsigned address = f[2] * 256u + f[3];
  switch (f[1]) {
    case 1:  // read: address, count
      // The read may end exactly at the end of the map: address 250 with count 6 passes, with
      // count 7 it does not.
      if (f[4] == 0 || address + f[4] > 256) return hex("read outside the map");
      return {};
    case 2:  // write: address, value
      if (address > 255) return hex("write outside the map");
      return {};
    case 4: case 5: case 6: case 9: case 10: case 11: return {};
    default: return hex("unknown command");
  }
}

}  // namespace

SimKelvastT::SimKelvastT(bool pt100) : m_map(DefaultMap(pt100)) {}

SimKelvastT::ByteMap SimKelvastT::DefaultMap(bool pt100) {
  ByteMap m{};
  m[SADDR_SENSOR_TYPE] = pt100 ? 1 : 0;
  m[SADDR_OUTPUT_TYPE] = 0;
  m[SADDR_ACTION] = 0;
  m[SADDR_EMERGENCY] = 0;
  m[SADDR_HOLD] = 0;
  // Set points: tenths of a degree for a Pt100, degrees for a thermocouple.
  Put16(m, SADDR_THRESHOLD_MAX, pt100 ? 1000 : 300);
  // With these scales the range is 20.0 to 100.0 degC for a Pt100 and 50 to 300 degC for a
  // thermocouple.
  Put16(m, SADDR_THRESHOLD_MIN, pt100 ? 200 : 50);
  m[SADDR_FIRMWARE] = 23;
  Put16(m, SADDR_SERIAL, 165);
  Put16(m, SADDR_LOT, 12);
  const uint8_t calibration[] = {0x00, 0xFA, 0x13, 0xEC, 0x27, 0x10};
  for (size_t i = 0; i < sizeof calibration; ++i) m[SADDR_CALIBRATION + i] = calibration[i];
  return m;
}

void SimKelvastT::Feed(const uint8_t* data, size_t size, std::vector<SimAnswer>& answers) {
  std::lock_guard lock(m_mutex);
  for (size_t i = 0; i < size; ++i) {
    // Between frames everything up to the next start byte is skipped. Once a frame has begun,
    // bytes of any value are taken, since a data byte may equal the start byte.
    if (m_input.empty() && data[i] != SFRAME_START) continue;
    m_input.push_back(data[i]);
    while (m_input.size() == 7) {
      // Both the copy and the rule check must be made before m_input is cleared below, as the echo
      // and the reply are built from them.
      SFrame frame = SFrame::FromBytes(m_input.data());
      const std::string broken = BrokenRule(m_input.data());
      if (!broken.empty()) m_wireLog.Record(broken);
      if (SumsToZero(m_input.data())) {
        m_input.clear();
        SimAnswer answer;
        answer.echo.assign(frame.bytes.begin(), frame.bytes.end());
        if (broken.empty()) answer.reply = Answer(frame.bytes.data());  // else echoed only
        answers.push_back(std::move(answer));
        break;
      }
      // Not a frame: look for the next 'S' among the bytes taken so far.
      size_t next = 1;
      while (next < m_input.size() && m_input[next] != SFRAME_START) ++next;
      // Keeps the bytes from the next start byte on, so a real frame that began inside the noise
      // is not lost: with one at index 3, four bytes stay and three more complete it. With none,
      // the buffer empties.
      m_input.erase(m_input.begin(), m_input.begin() + static_cast<long>(next));
    }
  }
}

void SimKelvastT::ResetInput() {
  std::lock_guard lock(m_mutex);
  m_input.clear();
}

std::vector<uint8_t> SimKelvastT::Answer(const uint8_t* f) {
  uint8_t command = f[1];
  uint16_t address = static_cast<uint16_t>(f[2] << 8 | f[3]);
  std::vector<uint8_t> reply;
  switch (command) {
    case SCMD_STATUS:
    case SCMD_CAL_POINT_0:
    case SCMD_CAL_POINT_1:
    case SCMD_CAL_POINT_2: {
      // The cast keeps the two's complement pattern of a negative value: -5 goes out as FF FB.
      uint16_t value = static_cast<uint16_t>(MeasuredLocked());
      reply = {command, 0, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
               FlagsLocked()};
      break;
    }
    case SCMD_READ:
      reply = {command, f[4]};
      for (unsigned i = 0; i < f[4]; ++i)
        reply.push_back(address + i < m_map.size() ? m_map[address + i] : 0);
      break;
    case SCMD_WRITE:
      // Tested before the ignore list, so a restore always takes effect. The sensor type survives
      // it in the form 0 or 1, while the other bytes return to the defaults for that type.
      if (address == SADDR_RESTORE && f[4] == SRESTORE_DEFAULTS) {
        m_map = DefaultMap(m_map[SADDR_SENSOR_TYPE] != 0);
      } else if (address < m_map.size() &&
                 std::find(m_ignoredWrites.begin(), m_ignoredWrites.end(), address) == m_ignoredWrites.end()) {
        m_map[address] = f[4];
      }
      // Repeats the address and value even when the write was ignored, so the map has to be read
      // back to see the difference.
      reply = {command, f[2], f[3], f[4], 0, 0};
      break;
    case SCMD_WRITE_TWO:
    // Acknowledged only; nothing in the map changes.
    case SCMD_BOOT_MODE: reply = {command, 0}; break;
    default: return {};  // echoed, not answered
  }
  Close(reply);
  return reply;
}

int16_t SimKelvastT::MeasuredLocked() const {
  // A Pt100 reports tenths of a degree and a thermocouple whole degrees: 21.5 becomes 215 or,
  // rounded, 22.
  double scaled = m_map[SADDR_SENSOR_TYPE] != 0 ? m_temperature * 10.0 : m_temperature;
  double r = std::round(scaled);
  // Written as a negated comparison so that NaN is caught too; the cast below is then always
  // within range.
  if (!(r >= -32768.0)) r = -32768.0;
  if (r > 32767.0) r = 32767.0;
  return static_cast<int16_t>(r);
}

uint8_t SimKelvastT::FlagsLocked() const {
  uint8_t flags = 0;
  if (m_map[SADDR_ACTION]) flags |= SFLAG_ACTION;
  if (m_map[SADDR_EMERGENCY]) flags |= SFLAG_EMERGENCY;
  if (m_map[SADDR_HOLD]) flags |= SFLAG_HOLD;
  if (m_map[SADDR_SENSOR_TYPE]) flags |= SFLAG_RESISTIVE;
  if (m_map[SADDR_OUTPUT_TYPE]) flags |= SFLAG_OUTPUT;
  // Thresholds are signed words with the high byte first, in the same unit as the measured value.
  auto word = [&](uint16_t a) { return static_cast<int16_t>(m_map[a] << 8 | m_map[a + 1]); };
  int16_t value = MeasuredLocked();
  // A value equal to a threshold is still within range: with the Pt100 defaults 100.0 degC raises
  // no alarm and 100.1 does.
  if (value > word(SADDR_THRESHOLD_MAX) || value < word(SADDR_THRESHOLD_MIN)) flags |= SFLAG_ALARM;
  return flags;
}

void SimKelvastT::SetTemperature(double degrees) {
  std::lock_guard lock(m_mutex);
  m_temperature = degrees;
}

double SimKelvastT::Temperature() const {
  std::lock_guard lock(m_mutex);
  return m_temperature;
}

int16_t SimKelvastT::MeasuredValue() const {
  std::lock_guard lock(m_mutex);
  return MeasuredLocked();
}

uint8_t SimKelvastT::StatusFlags() const {
  std::lock_guard lock(m_mutex);
  return FlagsLocked();
}

SimKelvastT::ByteMap SimKelvastT::Map() const {
  std::lock_guard lock(m_mutex);
  return m_map;
}

// Takes the map as it is, including the sensor type byte, which decides the scale of the measured
// value.
void SimKelvastT::SetMap(const ByteMap& map) {
  std::lock_guard lock(m_mutex);
  m_map = map;
}

uint8_t SimKelvastT::Byte(uint16_t address) const {
  std::lock_guard lock(m_mutex);
  return address < m_map.size() ? m_map[address] : 0;
}

void SimKelvastT::SetByte(uint16_t address, uint8_t value) {
  std::lock_guard lock(m_mutex);
  if (address < m_map.size()) m_map[address] = value;
}

uint16_t SimKelvastT::Word(uint16_t address) const {
  std::lock_guard lock(m_mutex);
  // Both bytes must lie inside the map, so 255 is refused. The unsigned 1u keeps the sum from
  // wrapping at 65535.
  if (address + 1u >= m_map.size()) return 0;
  return static_cast<uint16_t>(m_map[address] << 8 | m_map[address + 1]);
}

void SimKelvastT::SetWord(uint16_t address, uint16_t value) {
  std::lock_guard lock(m_mutex);
  // This check keeps Put16 from wrapping the low byte round to address 0.
  if (address + 1u < m_map.size()) Put16(m_map, address, value);
}

// Replaces the earlier list and affects only single-byte write frames; SetByte, SetWord and SetMap
// still change these addresses.
void SimKelvastT::IgnoreWrites(std::vector<uint16_t> addresses) {
  std::lock_guard lock(m_mutex);
  m_ignoredWrites = std::move(addresses);
}

}  // namespace sim
