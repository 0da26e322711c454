/*
 * Drives one serial port through the platform layer and leaves the outcome of its port operations
 * as a number in m_lastError. Changes to line settings are read-modify-write: ReadState fetches
 * the port's whole block, a few fields are replaced and the block goes back, so the other settings
 * survive. Event waits, writes and reads meet in RunIo, which waits on an internal overlapped
 * record or leaves completion to the caller's own. Wait results gather in m_receivedEvents until
 * TakeEvents filters and clears them. Apart from QueryPortState, which opens a port of its own,
 * port calls need a successful OpenPort first.
 */
#include "CComPort.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "serial/SerialErrors.h"

namespace {
// How long a cancelled operation may take to report its end before we stop waiting for it.
constexpr uint32_t kSettleMs = 1000;
// With these values CancelAndSettle issues at most 21 cancels (at 0, 50, ... 1000 ms) with 20
// waits between them.
constexpr uint32_t kSettleStepMs = 50;
constexpr uint32_t kBreakMs = 100;
}  // namespace

CComPort::CComPort() = default;

// A virtual call made from a destructor runs this class's ClosePort; an override in a derived
// class is not reached, so such a class must do its own closing in its own destructor.
CComPort::~CComPort() {
  if (IsOpen()) ClosePort();
}

uint32_t CComPort::OpenPort(const std::string& name, uint32_t inQueue, uint32_t outQueue,
                            bool overlapped) {
  m_lastError = 0;
  if (IsOpen()) return m_lastError = plat::ERROR_ALREADY_INITIALIZED;

  std::unique_ptr<plat::SerialPort> port;
  uint32_t rc = plat::SerialPort::Open(name, overlapped, port);
  if (rc != 0 || !port) return m_lastError = (rc != 0 ? rc : plat::ERROR_GEN_FAILURE);
  m_handle = std::move(port);
  // Only an overlapped port gets this event. RunIo lends it to the internal record when the caller
  // brings none.
  if (overlapped) m_overlappedEvent = std::make_unique<plat::Event>(true, false);

  if (inQueue != 0 || outQueue != 0) {
    rc = m_handle->SetupComm(inQueue, outQueue);
    if (rc != 0) {
      // ClosePort sets m_lastError to 0, so the cause is kept in rc and stored again after it.
      ClosePort();
      return m_lastError = rc;
    }
  }

  SetEventFilter(kOpenEventFilter);
  SetReadMode(0);
  // Taken before the default configuration is tried, so a refusal there does not change what the
  // open reports.
  const uint32_t result = m_lastError;

  // Start from the system's default line configuration; a port that refuses it keeps its own.
  plat::Dcb defaults;
  if (m_handle->GetDefaultConfig(defaults) == 0) m_handle->SetCommState(defaults);
  return m_lastError = result;
}

uint32_t CComPort::ClosePort() {
  m_lastError = 0;
  if (!IsOpen()) return 0;
  // The port first: closing it ends every operation in flight, so nothing signals the event after
  // it is gone.
  m_handle->Close();
  m_handle.reset();
  m_overlappedEvent.reset();
  // The record still points at the event destroyed just above; clearing it leaves no dangling
  // pointer behind.
  m_internalOv = plat::SerialOverlapped{};
  return 0;
}

// On false the reason is already in m_lastError, so a setter returns that value and a getter its
// own failure value.
bool CComPort::ReadState(plat::Dcb& dcb) {
  m_lastError = 0;
  if (!IsOpen()) {
    m_lastError = plat::ERROR_INVALID_HANDLE;
    return false;
  }
  m_lastError = m_handle->GetCommState(dcb);
  return m_lastError == 0;
}

uint32_t CComPort::SetLineFormat(uint32_t baud, uint8_t dataBits, uint8_t parity,
                                 uint8_t stopBits) {
  plat::Dcb dcb;
  if (!ReadState(dcb)) return m_lastError;
  dcb.BaudRate = baud;
  dcb.ByteSize = dataBits;
  dcb.Parity = parity;
  dcb.StopBits = stopBits;
  // GetParityMode depends on this flag: parity 2 turns checking on and reads back as 2, while
  // parity 0 turns it off and reads back as 0.
  dcb.fParity = parity != plat::NOPARITY;
  return m_lastError = m_handle->SetCommState(dcb);
}

uint32_t CComPort::SetSignalChar(char ch, bool addToFilter) {
  plat::Dcb dcb;
  if (!ReadState(dcb)) return m_lastError;
  dcb.EvtChar = ch;
  // The filter is widened first, so a refused filter leaves the signal character as it was.
  if (addToFilter && SetEventFilter(m_eventFilter | plat::EV_RXFLAG) != 0) return m_lastError;
  return m_lastError = m_handle->SetCommState(dcb);
}

uint32_t CComPort::SetEventFilter(uint32_t mask) {
  m_lastError = 0;
  if (!IsOpen()) return m_lastError = plat::ERROR_INVALID_HANDLE;
  m_lastError = m_handle->SetCommMask(mask);
  // Updated only once the port has accepted the mask; TakeEvents masks with this copy, so it must
  // match what the port really watches.
  if (m_lastError == 0) m_eventFilter = mask;
  return m_lastError;
}

// With a caller's record a return of 0 may only mean that the wait has started. Call TakeEvents
// after that record's event is signalled, as the event word is filled by then.
uint32_t CComPort::WaitForEvent(plat::SerialOverlapped* ov, uint32_t timeoutMs) {
  return RunIo(IoKind::Event, nullptr, 0, nullptr, ov, timeoutMs);
}

uint32_t CComPort::SetFlowControl(int mode) {
  plat::Dcb dcb;
  if (!ReadState(dcb)) return m_lastError;
  switch (mode) {
    case 0:
      dcb.fOutxCtsFlow = false;
      dcb.fOutxDsrFlow = false;
      dcb.fDtrControl = plat::DTR_CONTROL_DISABLE;
      dcb.fOutX = dcb.fInX = false;
      dcb.fRtsControl = plat::RTS_CONTROL_DISABLE;
      break;
    case 1:
      dcb.fOutxCtsFlow = true;
      dcb.fOutxDsrFlow = true;
      dcb.fDtrControl = plat::DTR_CONTROL_HANDSHAKE;
      dcb.fOutX = dcb.fInX = false;
      dcb.fRtsControl = plat::RTS_CONTROL_HANDSHAKE;
      break;
    case 2:
      dcb.fOutxCtsFlow = false;
      dcb.fOutxDsrFlow = false;
      dcb.fDtrControl = plat::DTR_CONTROL_DISABLE;
      dcb.fOutX = dcb.fInX = true;
      dcb.fRtsControl = plat::RTS_CONTROL_DISABLE;
      break;
    default:
      return m_lastError = kInvalidArgument;
  }
  return m_lastError = m_handle->SetCommState(dcb);
}

uint32_t CComPort::SetReadMode(int mode) {
  m_lastError = 0;
  if (!IsOpen()) return m_lastError = plat::ERROR_INVALID_HANDLE;
  plat::CommTimeouts t;
  m_lastError = m_handle->GetCommTimeouts(t);
  if (m_lastError != 0) return m_lastError;
  switch (mode) {
    case 0:
      t.ReadIntervalTimeout = plat::MAXDWORD;
      break;
    case 1:
      t.ReadIntervalTimeout = 0;
      break;
    default:
      return m_lastError = kInvalidArgument;
  }
  // Both totals are 0 in either mode, so the interval alone decides: the maximum value makes a
  // read return at once, 0 switches read time-outs off. The write time-outs go back as they were
  // read.
  t.ReadTotalTimeoutMultiplier = 0;
  t.ReadTotalTimeoutConstant = 0;
  return m_lastError = m_handle->SetCommTimeouts(t);
}

int CComPort::GetBaud() {
  plat::Dcb dcb;
  return ReadState(dcb) ? static_cast<int>(dcb.BaudRate) : -1;
}

int CComPort::GetByteSize() {
  plat::Dcb dcb;
  return ReadState(dcb) ? dcb.ByteSize : -1;
}

int CComPort::GetParityMode() {
  plat::Dcb dcb;
  if (!ReadState(dcb)) return -1;
  return dcb.fParity ? dcb.Parity : 0;
}

int CComPort::GetStopBitMode() {
  plat::Dcb dcb;
  return ReadState(dcb) ? dcb.StopBits : -1;
}

int CComPort::GetFlowControl() {
  plat::Dcb dcb;
  if (!ReadState(dcb)) return -1;
  // Both handshakes must be on to count as hardware; RTS handshake alone falls through. Hardware
  // is tested first, so it wins over XON/XOFF when a port has both.
  if (dcb.fDtrControl == plat::DTR_CONTROL_HANDSHAKE &&
      dcb.fRtsControl == plat::RTS_CONTROL_HANDSHAKE)
    return 1;
  if (dcb.fOutX && dcb.fInX) return 2;
  return 0;
}

uint32_t CComPort::GetEventFilter() {
  m_lastError = 0;
  if (!IsOpen()) {
    m_lastError = plat::ERROR_INVALID_HANDLE;
    return 0;
  }
  return m_eventFilter;
}

// 0 can also be the character really set; GetLastError tells that apart from a failure.
char CComPort::GetSignalChar() {
  plat::Dcb dcb;
  return ReadState(dcb) ? dcb.EvtChar : 0;
}

// A null text is written as length 0 and still passes RunIo's checks, so a closed port is
// reported. The terminating zero is not sent.
uint32_t CComPort::WriteText(const char* text, uint32_t* written, plat::SerialOverlapped* ov,
                             uint32_t timeoutMs) {
  const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
  return WriteBytes(text, length, written, ov, timeoutMs);
}

uint32_t CComPort::WriteBytes(const void* buffer, uint32_t length, uint32_t* written,
                              plat::SerialOverlapped* ov, uint32_t timeoutMs) {
  return RunIo(IoKind::Write, const_cast<void*>(buffer), length, written, ov, timeoutMs);
}

uint32_t CComPort::ReadBytes(void* buffer, uint32_t length, uint32_t* read,
                             plat::SerialOverlapped* ov, uint32_t timeoutMs) {
  return RunIo(IoKind::Read, buffer, length, read, ov, timeoutMs);
}

// A result of 0 has two meanings. With the internal record or none, the operation has ended and
// count is final. With a caller's record it may still be pending, with count still 0 on return,
// and the caller collects the result itself.
uint32_t CComPort::RunIo(IoKind kind, void* buffer, uint32_t length, uint32_t* count,
                         plat::SerialOverlapped* ov, uint32_t timeoutMs) {
  m_lastError = 0;
  uint32_t localCount = 0;
  if (count == nullptr) count = &localCount;
  *count = 0;
  if (!IsOpen()) return m_lastError = plat::ERROR_INVALID_HANDLE;

  const bool overlappedPort = m_handle->IsOverlapped();
  if (!overlappedPort && (ov != nullptr || timeoutMs != kInfinite))
    return m_lastError = plat::ERROR_INVALID_FUNCTION;

  plat::SerialOverlapped* use = ov;
  const bool internal = ov == nullptr && overlappedPort;
  if (internal) {
    // Reusing the one record is possible because an earlier internal operation has been waited
    // for, or cancelled and settled on time-out, before RunIo returned.
    m_internalOv = plat::SerialOverlapped{};
    m_internalOv.hEvent = m_overlappedEvent.get();
    use = &m_internalOv;
  }
  // An overlapped operation starts with its event clear.
  if (use != nullptr && use->hEvent != nullptr) use->hEvent->Reset();

  uint32_t rc = 0;
  switch (kind) {
    case IoKind::Event:
      rc = m_handle->WaitCommEvent(&m_receivedEvents, use);
      break;
    case IoKind::Write:
      rc = m_handle->WriteFile(buffer, length, count, use);
      break;
    case IoKind::Read:
      rc = m_handle->ReadFile(buffer, length, count, use);
      break;
  }

  if (rc == 0) {
    // An operation that ended at once signals its event too, so a caller such as
    // CDirectLink::Receive can wait on it without knowing which way it went.
    if (use != nullptr && use->hEvent != nullptr) use->hEvent->Set();
    return m_lastError = 0;
  }
  if (rc != plat::ERROR_IO_PENDING) return m_lastError = rc;
  if (!internal) return m_lastError = 0;  // the caller waits on its own event

  const uint32_t waited = use->hEvent->Wait(timeoutMs);
  if (waited == plat::kWaitTimeout) {
    // Must come before the return: the operation still refers to the internal record, which the
    // next call overwrites. Bytes moved before the time-out are not reported, as count is zeroed.
    CancelAndSettle(*use);
    *count = 0;
    return m_lastError = plat::ERROR_TIMEOUT;
  }
  if (waited != plat::kWaitObject0) return m_lastError = plat::ERROR_GEN_FAILURE;
  // The count of a read or write; an event wait has its events in the word already, and reports
  // only how it ended (a line that hung up ends it with an error and no events).
  uint32_t ignored = 0;
  return m_lastError =
             m_handle->GetOverlappedResult(use, kind == IoKind::Event ? &ignored : count, false);
}

void CComPort::CancelAndSettle(plat::SerialOverlapped& ov) {
  if (!IsOpen()) return;
  // The cancel is repeated while we wait: an operation that was just starting when it came may
  // have missed it.
  uint32_t done = 0;
  for (uint32_t waited = 0;; waited += kSettleStepMs) {
    m_handle->CancelIo();
    // Success and failure both mean the operation has ended; only "incomplete" keeps the loop
    // going.
    if (m_handle->GetOverlappedResult(&ov, &done, false) != plat::ERROR_IO_INCOMPLETE) break;
    if (waited >= kSettleMs) break;
    if (ov.hEvent != nullptr)
      ov.hEvent->Wait(kSettleStepMs);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(kSettleStepMs));
  }
  if (ov.hEvent != nullptr) ov.hEvent->Reset();
}

// The answer holds only for the moment of the test. Another program can take the port right
// afterwards, so the result of a later OpenPort still has to be checked.
int CComPort::QueryPortState(const std::string& name) {
  std::unique_ptr<plat::SerialPort> port;
  const uint32_t rc = plat::SerialPort::Open(name, false, port);
  if (rc == 0) {
    if (port) port->Close();
    return kPortAvailable;
  }
  if (rc == plat::ERROR_FILE_NOT_FOUND) return kPortNotPresent;
  // The layer reports a port held by another program as denied, or as a sharing violation when
  // the other holder has only its lock.
  if (rc == plat::ERROR_ACCESS_DENIED || rc == plat::ERROR_SHARING_VIOLATION) return kPortInUse;
  return kPortFailure;
}

uint32_t CComPort::PurgeBuffers() {
  m_lastError = 0;
  if (!IsOpen()) return m_lastError = plat::ERROR_INVALID_HANDLE;
  // Clears the queues only; the flags do not ask for pending operations to be aborted.
  return m_lastError = m_handle->PurgeComm(plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR);
}

// Blocks the calling thread for the length of the break. If the break cannot be started, it
// returns without the pause.
uint32_t CComPort::SendBreak() {
  m_lastError = 0;
  if (!IsOpen()) return m_lastError = plat::ERROR_INVALID_HANDLE;
  m_lastError = m_handle->SetCommBreak();
  if (m_lastError != 0) return m_lastError;
  std::this_thread::sleep_for(std::chrono::milliseconds(kBreakMs));
  return m_lastError = m_handle->ClearCommBreak();
}

uint32_t CComPort::TakeEvents() {
  // Masked with the current filter: received 0x09 under filter 0xC1 gives 0x01, and the 0x08 bit
  // is lost, since the word is cleared next.
  const uint32_t events = m_receivedEvents & m_eventFilter;
  m_receivedEvents = 0;
  return events;
}

uint32_t CComPort::TakeLineError() {
  m_lastError = 0;
  if (!IsOpen()) {
    m_lastError = plat::ERROR_INVALID_HANDLE;
    return 0;
  }
  uint32_t errors = 0;
  plat::ComStat stat;
  m_lastError = m_handle->ClearCommError(&errors, &stat);
  // 0 stands for both "no line error" and a failed query; GetLastError separates the two.
  return m_lastError == 0 ? errors : 0;
}

// False means the line is off or the query failed, with GetLastError telling which. Each call asks
// the port afresh, so two getters in a row may see different moments.
bool CComPort::ModemBit(uint32_t bit) {
  m_lastError = 0;
  if (!IsOpen()) {
    m_lastError = plat::ERROR_INVALID_HANDLE;
    return false;
  }
  uint32_t status = 0;
  m_lastError = m_handle->GetCommModemStatus(&status);
  return m_lastError == 0 && (status & bit) != 0;
}

bool CComPort::GetCts() { return ModemBit(plat::MS_CTS_ON); }
bool CComPort::GetDsr() { return ModemBit(plat::MS_DSR_ON); }
bool CComPort::GetRing() { return ModemBit(plat::MS_RING_ON); }
bool CComPort::GetRlsd() { return ModemBit(plat::MS_RLSD_ON); }
