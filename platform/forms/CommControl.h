#pragma once
// The forms toolkit's serial-port control: a port number, an open switch, the two buffer counts and
// byte-string output and input, over plat::SerialPort. Strings carry one byte per char, every
// value 0 to 255 unchanged. Operations return the control's error numbers (0 success):
//   8002 invalid port number (no such port), 8005 port already open (in use elsewhere or denied),
//   8012 port not open, 8015 the line settings were refused, 8020 a read or write failed,
//   8000 not allowed while the port is open, 380 a settings text the control cannot use.
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class SerialPort;

class CommControl {
 public:
  static constexpr uint32_t kNotWhileOpen = 8000;
  static constexpr uint32_t kInvalidPort = 8002;
  static constexpr uint32_t kPortAlreadyOpen = 8005;
  static constexpr uint32_t kPortNotOpen = 8012;
  static constexpr uint32_t kSettingsRefused = 8015;
  static constexpr uint32_t kIoFailed = 8020;
  static constexpr uint32_t kInvalidPropertyValue = 380;

  CommControl();
  ~CommControl();
  CommControl(const CommControl&) = delete;
  CommControl& operator=(const CommControl&) = delete;

  // Line settings used at the next opening (19200 baud, 8 data bits, no parity, 1 stop bit by
  // default). RTS and DTR are raised while the port is open.
  void SetBaudRate(uint32_t baud) { m_baud = baud; }
  uint32_t BaudRate() const { return m_baud; }
  // All line settings at once as the control's settings text "baud,parity,data bits,stop bits",
  // for instance "9600,N,8,1": parity N, E, O, M or S (either case), 5 to 8 data bits, 1, 1.5 or 2
  // stop bits, blanks around each part allowed. A text that does not say all four exactly gives
  // kInvalidPropertyValue and changes nothing; while the port is open it gives kNotWhileOpen.
  uint32_t SetSettings(const std::string& settings);
  std::string Settings() const;

  int CommPort() const { return m_commPort; }
  uint32_t SetCommPort(int port);  // 8000 while open, 8002 for a number below 1

  bool PortOpen() const { return m_port != nullptr; }
  // True once an operation on the open port (emptying a queue, a write, a read) met a port that
  // hung up (the device side closed, the adapter was
  // unplugged) and nothing has arrived since. Such a port stays useless even once the device is
  // back under the same name: only closing it and opening it again reaches the device. False
  // after every opening and closing.
  bool HasHungUp() const { return m_hungUp; }
  // Opens COMn (n = CommPort()) or closes it. Closing a closed port does nothing.
  uint32_t SetPortOpen(bool open);

  // Bytes waiting in the input and output queues (0 when closed). Setting a count to 0 empties
  // that queue.
  uint32_t InBufferCount() const;
  uint32_t OutBufferCount() const;
  uint32_t SetInBufferCount(uint32_t count);
  uint32_t SetOutBufferCount(uint32_t count);

  // Queues bytes for sending; waits at most writeTimeoutMs for the queue to take them.
  uint32_t SetOutput(const std::string& bytes, uint32_t writeTimeoutMs = 1000);
  // Waits, sleeping, until the output queue is empty; false after timeoutMs.
  bool WaitOutputSent(uint32_t timeoutMs) const;
  // Every byte waiting now. With waitMs > 0 it first blocks on the port, at most waitMs, until a
  // byte arrives. An empty result on a closed port or a failure.
  std::string Input(uint32_t waitMs = 0);

  // A short description of an error number of this control.
  static std::string Description(uint32_t error);

 private:
  uint32_t Purge(uint32_t flags);

  std::unique_ptr<SerialPort> m_port;
  int m_commPort = 1;
  uint32_t m_baud = 19200;
  uint8_t m_parity = 0;    // NOPARITY
  uint8_t m_byteSize = 8;
  uint8_t m_stopBits = 0;  // ONESTOPBIT
  bool m_hungUp = false;
};

}  // namespace plat
