#pragma once
// A simulated Kelvast(D): 4-byte command frames at 9600 baud, an echo of each frame, then a
// 4-byte reply; 32 words of memory; channel counts that the board's own calibration lines turn
// into the temperature it is set to. Every accessor is safe from any thread.
//
// The board checks every frame against the wire rules (bit 7 only on the code byte, the check
// byte, a known command and memory word) and rejects one that breaks them (no reply; a frame
// with a wrong check byte or bit 7 in a data byte is not even echoed), with an entry in WireLog().
#include <cstdint>
#include <mutex>
#include <vector>

#include "protocol/MemoryMap.h"
#include "simulator/SimDevice.h"
#include "simulator/SimWireLog.h"

namespace sim {

class SimKelvastD : public SimDevice {
 public:
  static constexpr uint32_t kBaud = 9600;

  // A calibrated board of the family (FAMILY_RESISTIVE, FAMILY_TC_K or FAMILY_TC_J) with
  // consistent checksums.
  explicit SimKelvastD(int family = FAMILY_RESISTIVE);
  static MemoryImage DefaultMemory(int family);

  void Feed(const uint8_t* data, size_t size, std::vector<SimAnswer>& answers) override;
  void ResetInput() override;
  uint32_t Baud() const override { return kBaud; }

  // The measured temperature (main channel) and the ambient one (cold junction of thermocouple
  // boards, KTY input of resistive boards), degC.
  void SetTemperature(double degrees);
  double Temperature() const;
  void SetAmbient(double degrees);
  double Ambient() const;
  // Firmware release x 10 as the identify reply carries it (23 = release 2.3).
  void SetFirmware(uint8_t releaseTimesTen);
  // Forces the status reply's value; -1 derives it from the thresholds (nonzero = alarm).
  void SetStatusOverride(int value);

  MemoryImage Memory() const;
  void SetMemory(const MemoryImage& memory);
  uint16_t Word(uint8_t word) const;  // 14-bit value
  void SetWord(uint8_t word, uint16_t value14);
  int Family() const;  // word EE_SENSOR_TYPE
  // A board whose memory does not take writes to these words: each write is acknowledged as
  // usual (with the value asked for) and the word keeps what it held. Empty: every word takes them.
  void IgnoreWrites(std::vector<uint8_t> words);

  // Frames this board rejected for breaking the wire rules.
  SimWireLog& WireLog() { return m_wireLog; }

  // The counts the channels report now.
  uint16_t Channel1Count() const;
  uint16_t Channel2Count() const;

 private:
  uint16_t Channel1Locked() const;
  uint16_t Channel2Locked() const;
  uint16_t StatusLocked() const;
  std::vector<uint8_t> Answer(const uint8_t* frame);

  mutable std::mutex m_mutex;
  MemoryImage m_memory{};
  double m_temperature = 21.5;
  double m_ambient = 25.0;
  uint8_t m_firmware = 23;
  int m_statusOverride = -1;
  std::vector<uint8_t> m_ignoredWrites;
  std::vector<uint8_t> m_input;  // a frame being received
  SimWireLog m_wireLog;
};

}  // namespace sim
