/*
 * Opens a serial device, sets up its line and moves bytes with a time limit on each transfer. Open
 * leaves the port in m_hPort, where null means closed, and selects the received-character event
 * that WaitForInput later waits on. Read alternates between draining the receive queue and
 * WaitForInput until it has enough bytes or its time is up.
 */
#include "CSerialPort.h"

#include <algorithm>

#include "serial/CommTypes.h"
#include "serial/SerialErrors.h"
#include "serial/SerialPort.h"
#include "sync/Event.h"
#include "sync/Tick.h"

namespace {
constexpr uint32_t kTimeoutMs = 400;
}

CSerialPort::CSerialPort() : m_inputEvent(std::make_unique<plat::Event>(true, false)) {}

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open(const std::string& device, uint32_t baud, uint8_t byteSize, uint8_t parity,
                       uint8_t stopBits, uint32_t access) {
  Close();
  // The earlier port is already closed here, so a request with neither right still leaves the
  // object closed.
  if ((access & (kGenericRead | kGenericWrite)) == 0) return false;
  std::unique_ptr<plat::SerialPort> port;
  // Overlapped only for the bounded wait for input in Read; every transfer is blocking.
  if (plat::SerialPort::Open(device, true, port) != 0 || !port) return false;
  m_hPort = std::move(port);

  plat::Dcb dcb;
  // The current settings are read first so that fields not assigned below keep the device's
  // values.
  m_hPort->GetCommState(dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = byteSize;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  dcb.fOutxCtsFlow = false;
  dcb.fOutxDsrFlow = false;
  dcb.fDtrControl = plat::DTR_CONTROL_ENABLE;
  dcb.fDsrSensitivity = false;
  dcb.fOutX = false;
  dcb.fInX = false;
  dcb.fRtsControl = plat::RTS_CONTROL_ENABLE;
  dcb.EofChar = 0;
  m_hPort->SetCommState(dcb);

  plat::CommTimeouts timeouts;
  // With the multipliers at zero the limit stays 400 ms whether 1 byte or 1000 are asked for.
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = kTimeoutMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = kTimeoutMs;
  m_hPort->SetCommTimeouts(timeouts);

  m_hPort->SetCommMask(plat::EV_RXCHAR);
  m_hPort->PurgeComm(plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR |
                     plat::PURGE_RXCLEAR);
  uint32_t errors = 0;
  plat::ComStat stat;
  m_hPort->ClearCommError(&errors, &stat);
  return true;
}

uint32_t CSerialPort::Write(const void* buffer, uint32_t count) {
  if (!IsOpen()) return 0;
  uint32_t done = 0;
  m_hPort->WriteFile(buffer, count, &done, nullptr);
  return done;
}

// The read takes only bytes that are already there and waits for more on the port's event, so
// an empty line is never mistaken for a closed one.
uint32_t CSerialPort::Read(void* buffer, uint32_t count) {
  if (!IsOpen()) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  // One start time covers the whole call: if 150 ms have gone when the queue runs dry, the next
  // wait lasts at most 250 ms. Bytes gathered before the time is up are still returned.
  const uint32_t start = plat::GetTickCount();
  uint32_t got = 0;
  while (got < count) {
    uint32_t errors = 0;
    plat::ComStat stat;
    if (m_hPort->ClearCommError(&errors, &stat) != plat::ERROR_SUCCESS) break;
    if (stat.cbInQue > 0) {
      uint32_t done = 0;
      m_hPort->ReadFile(out + got, std::min(stat.cbInQue, count - got), &done, nullptr);
      // Without this exit, a queue that reports bytes but yields none would keep the loop
      // spinning.
      if (done == 0) break;
      got += done;
      continue;
    }
    const uint32_t elapsed = plat::TickElapsed(start, plat::GetTickCount());
    if (elapsed >= kTimeoutMs || !WaitForInput(kTimeoutMs - elapsed)) break;
  }
  return got;
}

bool CSerialPort::WaitForInput(uint32_t milliseconds) {
  uint32_t events = 0;
  plat::SerialOverlapped ov;
  ov.hEvent = m_inputEvent.get();
  // A signal left over from an earlier wait would end this one at once.
  m_inputEvent->Reset();
  uint32_t rc = m_hPort->WaitCommEvent(&events, &ov);
  if (rc == plat::ERROR_IO_PENDING) {
    uint32_t done = 0;
    if (m_inputEvent->Wait(milliseconds) != plat::kWaitObject0) {
      m_hPort->SetCommMask(plat::EV_RXCHAR);  // ends the pending wait
      // ov and events are locals, so the cancelled wait has to finish before they go out of scope.
      m_hPort->GetOverlappedResult(&ov, &done, true);
      return false;
    }
    rc = m_hPort->GetOverlappedResult(&ov, &done, true);
  }
  return rc == plat::ERROR_SUCCESS && (events & plat::EV_RXCHAR) != 0;
}

bool CSerialPort::IsOpen() const { return m_hPort != nullptr; }

void CSerialPort::Close() {
  if (!m_hPort) return;
  m_hPort->Close();
  m_hPort.reset();
}

void CSerialPort::Purge() {
  if (IsOpen()) m_hPort->PurgeComm(plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
}

void CSerialPort::SetRts() {
  if (IsOpen()) m_hPort->EscapeCommFunction(plat::SETRTS);
}
