#pragma once
// The launcher's blocking serial port: no overlapped operations; reads and writes end after
// 400 ms at the latest. Names go through the port map, so every listed COM port opens ("COM12:"
// as well as "COM3").
#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class Event;
class SerialPort;
}

class CSerialPort {
 public:
  // Access rights for Open.
  static constexpr uint32_t kGenericRead = 0x80000000u;
  static constexpr uint32_t kGenericWrite = 0x40000000u;

  CSerialPort();
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Bytes written; 0 when closed.
  virtual uint32_t Write(const void* buffer, uint32_t count);
  // Bytes read: returns when count bytes have arrived or 400 ms have passed; 0 when closed.
  virtual uint32_t Read(void* buffer, uint32_t count);
  virtual bool IsOpen() const;
  virtual void Close();
  // Closes the port first. False when the device does not open; the line set-up after the open
  // is done as well as the device allows.
  virtual bool Open(const std::string& device, uint32_t baud, uint8_t byteSize, uint8_t parity,
                    uint8_t stopBits, uint32_t access);

  // Discards both buffers.
  void Purge();
  // Raises RTS.
  void SetRts();

 private:
  // Waits up to the time given for received bytes; false when none came.
  bool WaitForInput(uint32_t milliseconds);

  std::unique_ptr<plat::SerialPort> m_hPort;
  std::unique_ptr<plat::Event> m_inputEvent;
};
