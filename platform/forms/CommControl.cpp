#include "forms/CommControl.h"

#include <algorithm>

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

uint32_t CommControl::SetPortOpen(bool open) {
  if (!open) {
    if (m_port) {
      m_port->EscapeCommFunction(CLRRTS);
      m_port->EscapeCommFunction(CLRDTR);
      m_port.reset();
    }
    return 0;
  }
  if (m_port) return kPortAlreadyOpen;
  std::unique_ptr<SerialPort> port;
  const uint32_t rc = SerialPort::Open("COM" + std::to_string(m_commPort), false, port);
  if (rc == ERROR_FILE_NOT_FOUND) return kInvalidPort;
  if (rc == ERROR_ACCESS_DENIED || rc == ERROR_SHARING_VIOLATION) return kPortAlreadyOpen;
  if (rc != 0) return kInvalidPort;
  port->SetupComm(1024, 512);
  Dcb dcb;
  dcb.BaudRate = m_baud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  if (port->SetCommState(dcb) != 0) return kSettingsRefused;
  port->EscapeCommFunction(SETRTS);
  port->EscapeCommFunction(SETDTR);
  port->PurgeComm(PURGE_RXCLEAR | PURGE_TXCLEAR);
  m_port = std::move(port);
  return 0;
}

uint32_t CommControl::InBufferCount() const {
  if (!m_port) return 0;
  ComStat stat;
  uint32_t errors = 0;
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
  if (count != 0) return 0;
  return m_port->PurgeComm(PURGE_RXCLEAR) == 0 ? 0 : kIoFailed;
}

uint32_t CommControl::SetOutBufferCount(uint32_t count) {
  if (!m_port) return kPortNotOpen;
  if (count != 0) return 0;
  return m_port->PurgeComm(PURGE_TXCLEAR) == 0 ? 0 : kIoFailed;
}

uint32_t CommControl::SetOutput(const std::string& bytes, uint32_t writeTimeoutMs) {
  if (!m_port) return kPortNotOpen;
  CommTimeouts t;
  m_port->GetCommTimeouts(t);
  t.WriteTotalTimeoutMultiplier = 0;
  t.WriteTotalTimeoutConstant = std::max<uint32_t>(writeTimeoutMs, 1);
  m_port->SetCommTimeouts(t);
  uint32_t done = 0;
  const uint32_t rc =
      m_port->WriteFile(bytes.data(), static_cast<uint32_t>(bytes.size()), &done, nullptr);
  return rc == 0 && done == bytes.size() ? 0 : kIoFailed;
}

bool CommControl::WaitOutputSent(uint32_t timeoutMs) const {
  const uint32_t start = GetTickCount();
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
  if (m_port->ReadFile(buffer, sizeof buffer, &done, nullptr) != 0) return out;
  out.assign(buffer, done);
  // Whatever else is already waiting comes with it.
  if (done == sizeof buffer || InBufferCount() > 0) {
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
