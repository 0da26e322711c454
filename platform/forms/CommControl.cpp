/*
 * Drives one serial port: the port number and line settings are kept in members and applied when
 * SetPortOpen opens the port. They can be changed only while it is closed, and a null m_port is
 * what closed means to the calls that transfer or count bytes. m_hungUp is raised when a purge,
 * write or read meets a general failure, and cleared when bytes arrive or the port is opened or
 * closed. Setters return 0 or an error code that Description puts into words.
 */
#include "forms/CommControl.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "serial/CommTypes.h"
#include "serial/SerialErrors.h"
#include "serial/SerialPort.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"

namespace plat {

CommControl::CommControl() = default;
CommControl::~CommControl() { SetPortOpen(false); }

uint32_t CommControl::SetCommPort(int port) {
  if (PortOpen()) return kNotWhileOpen;
  if (port < 1) return kInvalidPort;
  m_commPort = port;
  return 0;
}

namespace {

std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

uint32_t CommControl::SetSettings(const std::string& settings) {
  if (PortOpen()) return kNotWhileOpen;
  std::vector<std::string> parts;
  size_t from = 0;
  // The last part is added before the loop ends, so "9600,N,8,1" yields four parts, and a trailing
  // comma adds a fifth, empty one, which is refused.
  for (;;) {
    const size_t comma = settings.find(',', from);
    parts.push_back(Trimmed(settings.substr(from, comma == std::string::npos ? std::string::npos
                                                                              : comma - from)));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  if (parts.size() != 4) return kInvalidPropertyValue;
  // Baud: 50 to 4000000, digits only (no sign, no fraction).
  if (!AllDigits(parts[0]) || parts[0].size() > 7) return kInvalidPropertyValue;
  // At most seven digits are left, so stoul cannot throw and the value fits 32 bits.
  const uint32_t baud = static_cast<uint32_t>(std::stoul(parts[0]));
  if (baud < 50 || baud > 4000000) return kInvalidPropertyValue;
  if (parts[1].size() != 1) return kInvalidPropertyValue;
  uint8_t parity = 0;
  switch (std::toupper(static_cast<unsigned char>(parts[1][0]))) {
    case 'N': parity = NOPARITY; break;
    case 'O': parity = ODDPARITY; break;
    case 'E': parity = EVENPARITY; break;
    case 'M': parity = MARKPARITY; break;
    case 'S': parity = SPACEPARITY; break;
    default: return kInvalidPropertyValue;
  }
  if (parts[2].size() != 1 || parts[2][0] < '5' || parts[2][0] > '8') return kInvalidPropertyValue;
  const uint8_t byteSize = static_cast<uint8_t>(parts[2][0] - '0');
  uint8_t stopBits = 0;
  if (parts[3] == "1") stopBits = ONESTOPBIT;
  else if (parts[3] == "1.5") stopBits = ONE5STOPBITS;
  else if (parts[3] == "2") stopBits = TWOSTOPBITS;
  else return kInvalidPropertyValue;
  // Stored only after all four parts have passed, so refused text leaves the former settings
  // whole.
  m_baud = baud;
  m_parity = parity;
  m_byteSize = byteSize;
  m_stopBits = stopBits;
  return 0;
}

std::string CommControl::Settings() const {
  // Indexed by the stored codes, so the letters must keep the order of the parity constants, and
  // kStop that of the stop-bit constants.
  static const char kParity[] = "NOEMS";
  static const char* const kStop[] = {"1", "1.5", "2"};
  return std::to_string(m_baud) + "," + kParity[m_parity] + "," + std::to_string(m_byteSize) +
         "," + kStop[m_stopBits];
}

uint32_t CommControl::SetPortOpen(bool open) {
  // Closing succeeds on a closed port too, so the destructor can call it without a check.
  if (!open) {
    m_hungUp = false;
    if (m_port) {
      // The lines are lowered while the port is still held; after the reset there is nothing to
      // send the commands to.
      m_port->EscapeCommFunction(CLRRTS);
      m_port->EscapeCommFunction(CLRDTR);
      m_port.reset();
    }
    return 0;
  }
  if (m_port) return kPortAlreadyOpen;
  // Held locally until it is fully set up: an early return destroys it and m_port stays null.
  std::unique_ptr<SerialPort> port;
  const uint32_t rc = SerialPort::Open("COM" + std::to_string(m_commPort), false, port);
  if (rc == ERROR_FILE_NOT_FOUND) return kInvalidPort;
  if (rc == ERROR_ACCESS_DENIED || rc == ERROR_SHARING_VIOLATION) return kPortAlreadyOpen;
  if (rc != 0) return kInvalidPort;
  port->SetupComm(1024, 512);
  Dcb dcb;
  dcb.BaudRate = m_baud;
  dcb.ByteSize = m_byteSize;
  dcb.Parity = m_parity;
  dcb.fParity = m_parity != NOPARITY;
  dcb.StopBits = m_stopBits;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (port->SetCommState(dcb) != 0) return kSettingsRefused;
  port->EscapeCommFunction(SETRTS);
  port->EscapeCommFunction(SETDTR);
  // Empties both queues, so bytes received during the set-up do not reach the first read.
  port->PurgeComm(PURGE_RXCLEAR | PURGE_TXCLEAR);
  m_port = std::move(port);
  m_hungUp = false;
  return 0;
}

uint32_t CommControl::InBufferCount() const {
  if (!m_port) return 0;
  ComStat stat;
  uint32_t errors = 0;
  // A failed query reads as an empty queue, the same as a closed port.
  if (m_port->ClearCommError(&errors, &stat) != 0) return 0;
  return stat.cbInQue;
}

uint32_t CommControl::OutBufferCount() const {
  if (!m_port) return 0;
  ComStat stat;
  uint32_t errors = 0;
  if (m_port->ClearCommError(&errors, &stat) != 0) return 0;
  return stat.cbOutQue;
}

uint32_t CommControl::SetInBufferCount(uint32_t count) {
  if (!m_port) return kPortNotOpen;
  // Only zero has an effect, emptying the queue; any other count is accepted and ignored.
  if (count != 0) return 0;
  return Purge(PURGE_RXCLEAR);
}

uint32_t CommControl::SetOutBufferCount(uint32_t count) {
  if (!m_port) return kPortNotOpen;
  if (count != 0) return 0;
  return Purge(PURGE_TXCLEAR);
}

uint32_t CommControl::Purge(uint32_t flags) {
  const uint32_t rc = m_port->PurgeComm(flags);
  // A port that hung up refuses even the emptying of its queues.
  if (rc == ERROR_GEN_FAILURE) m_hungUp = true;
  return rc == 0 ? 0 : kIoFailed;
}

uint32_t CommControl::SetOutput(const std::string& bytes, uint32_t writeTimeoutMs) {
  if (!m_port) return kPortNotOpen;
  CommTimeouts t;
  // The current values are read first so that the read timeouts survive the change.
  m_port->GetCommTimeouts(t);
  t.WriteTotalTimeoutMultiplier = 0;
  // The limit is multiplier times bytes plus constant. With the multiplier at 0, a constant of 0
  // would mean no limit at all, so 0 is raised to 1 ms.
  t.WriteTotalTimeoutConstant = std::max<uint32_t>(writeTimeoutMs, 1);
  m_port->SetCommTimeouts(t);
  uint32_t done = 0;
  const uint32_t rc =
      m_port->WriteFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &done, nullptr);
  // A port that hung up turns every write away with a general failure.
  if (rc == ERROR_GEN_FAILURE) m_hungUp = true;
  // A write that times out may have taken only part of the bytes: 6 of 10 is a failure too.
  return rc == 0 && done == bytes.size() ? 0 : kIoFailed;
}

bool CommControl::WaitOutputSent(uint32_t timeoutMs) const {
  const uint32_t start = GetTickCount();
  // The queue is looked at before the clock, so an empty one succeeds even with timeoutMs 0.
  while (OutBufferCount() != 0) {
    if (TickElapsed(start, GetTickCount()) >= timeoutMs) return false;
    SleepMs(2);
  }
  return true;
}

std::string CommControl::Input(uint32_t waitMs) {
  std::string out;
  if (!m_port) return out;
  CommTimeouts t;
  m_port->GetCommTimeouts(t);
  // Together with both totals at 0, this makes a read return at once with whatever is queued.
  t.ReadIntervalTimeout = MAXDWORD;
  if (waitMs == 0) {
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
  } else {
    // Returns at once with what is there, else with the first byte, else after waitMs.
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = std::min<uint32_t>(waitMs, MAXDWORD - 1);
  }
  m_port->SetCommTimeouts(t);
  char buffer[1024];
  uint32_t done = 0;
  const uint32_t rc = m_port->ReadFile(buffer, sizeof buffer, &done, nullptr);
  // The port reports a hang-up once, to the first read that meets it.
  if (rc == ERROR_GEN_FAILURE) m_hungUp = true;
  // A timeout gives an empty string as well; m_hungUp is what tells a hang-up apart.
  if (rc != 0) return out;
  if (done > 0) m_hungUp = false;  // the line is back
  out.assign(buffer, done);
  // Whatever else is already waiting comes with it.
  if (done == sizeof buffer || InBufferCount() > 0) {
    // Back to reads that do not wait, or the last one would wait again on an empty queue. With
    // 2500 bytes queued the reads give 1024, 1024, 452 and then 0, which ends the loop.
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = 0;
    m_port->SetCommTimeouts(t);
    while (m_port->ReadFile(buffer, sizeof buffer, &done, nullptr) == 0 && done > 0)
      out.append(buffer, done);
  }
  return out;
}

std::string CommControl::Description(uint32_t error) {
  switch (error) {
    case 0: return "No error";
    case kNotWhileOpen: return "Operation not valid while the port is opened";
    case kInvalidPort: return "Invalid port number";
    case kPortAlreadyOpen: return "Port already open";
    case kPortNotOpen: return "Device is not open";
    case kSettingsRefused: return "Could not set comm state";
    case kIoFailed: return "Error reading or writing the comm device";
    default: return "Error " + std::to_string(error);
  }
}

}  // namespace plat
