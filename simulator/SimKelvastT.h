#pragma once
// A simulated Kelvast(T): 7-byte 'S' frames at 19200 baud, an echo of each frame, then a reply of
// fixed length from a 256-byte map; writes change the map. The status reply carries the measured
// value (tenths of a degree for a Pt100, whole degrees for a thermocouple) and a flag byte built
// from the map. Every accessor is safe from any thread.
//
// Replies after the echo (the last byte makes the reply proper add up to 0 modulo 256):
//   status, calibration points 4/5/9:  command, 0, value high, value low, flags, closing
//   read of n bytes:                   command, n, the n bytes, closing
//   write:                             command, address high, address low, value, 0, 0, closing
//   write-two, boot mode:              command, 0, closing
// Writing 187 at address 0 restores the default map of the current sensor.
//
// The device checks every frame against the wire rules (the checksum, a known command, an address
// inside the map) and rejects one that breaks them (no reply; a frame with a wrong checksum is not
// even echoed), with an entry in WireLog().
#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "simulator/SimDevice.h"
#include "simulator/SimWireLog.h"

namespace sim {

class SimKelvastT : public SimDevice {
 public:
  static constexpr uint32_t kBaud = 19200;
  using ByteMap = std::array<uint8_t, 256>;

  explicit SimKelvastT(bool pt100 = true);
  static ByteMap DefaultMap(bool pt100);

  void Feed(const uint8_t* data, size_t size, std::vector<SimAnswer>& answers) override;
  void ResetInput() override;
  uint32_t Baud() const override { return kBaud; }

  void SetTemperature(double degrees);
  double Temperature() const;
  // The value of the status reply now: signed 16-bit, tenths for a Pt100, degrees otherwise.
  int16_t MeasuredValue() const;
  uint8_t StatusFlags() const;

  // Frames this device rejected for breaking the wire rules.
  SimWireLog& WireLog() { return m_wireLog; }

  ByteMap Map() const;
  void SetMap(const ByteMap& map);
  uint8_t Byte(uint16_t address) const;
  void SetByte(uint16_t address, uint8_t value);
  uint16_t Word(uint16_t address) const;  // high byte first
  void SetWord(uint16_t address, uint16_t value);
  // A device whose memory does not take writes to these addresses: each write is answered as
  // usual and the byte keeps what it held. Empty: every address takes them.
  void IgnoreWrites(std::vector<uint16_t> addresses);

 private:
  int16_t MeasuredLocked() const;
  uint8_t FlagsLocked() const;
  std::vector<uint8_t> Answer(const uint8_t* frame);

  mutable std::mutex m_mutex;
  ByteMap m_map{};
  double m_temperature = 21.5;
  std::vector<uint16_t> m_ignoredWrites;
  std::vector<uint8_t> m_input;
  SimWireLog m_wireLog;
};

}  // namespace sim
