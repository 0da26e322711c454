#include "CSerialPort.h"

#include "serial/CommTypes.h"
#include "serial/SerialPort.h"

namespace {
constexpr uint32_t kTimeoutMs = 400;
}

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() { Close(); }

bool CSerialPort::Open(const std::string& device, uint32_t baud, uint8_t byteSize, uint8_t parity,
                       uint8_t stopBits, uint32_t access) {
  Close();
  if ((access & (kGenericRead | kGenericWrite)) == 0) return false;
  std::unique_ptr<plat::SerialPort> port;
  if (plat::SerialPort::Open(device, false, port) != 0 || !port) return false;
  m_hPort = std::move(port);

  plat::Dcb dcb;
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

uint32_t CSerialPort::Read(void* buffer, uint32_t count) {
  if (!IsOpen()) return 0;
  uint32_t done = 0;
  m_hPort->ReadFile(buffer, count, &done, nullptr);
  return done;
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
