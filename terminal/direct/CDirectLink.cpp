#include "CDirectLink.h"

#include <algorithm>

#include "protocol/SCommands.h"
#include "protocol/SFrame.h"
#include "serial/SerialErrors.h"
#include "sync/NamedEvents.h"

namespace {
constexpr uint32_t kCloseWaitMs = 1000;
constexpr uint32_t kReadChunk = 15;
// A line that never stops delivering must not hold the caller in one burst for ever: after this
// many bytes the burst counts as done and costs its unit of budget.
constexpr size_t kMaxBurstBytes = 4096;
}  // namespace

CDirectLink::CDirectLink() = default;

CDirectLink::~CDirectLink() { Close(); }

void CDirectLink::CreateEvents() {
  m_ackEvent = plat::NamedEvents::Create(kAckEventName, true, false);
  m_killEvent = plat::NamedEvents::Create(kKillEventName, true, false);
  // Another holder of a name may have left its event set (a link elsewhere in the process that was
  // closed or killed): this link starts with both clear.
  m_ackEvent->Reset();
  m_killEvent->Reset();
  m_eventOv = plat::SerialOverlapped{};
  m_eventOv.hEvent = m_ackEvent.get();
}

void CDirectLink::ReleaseEvents() {
  m_eventOv = plat::SerialOverlapped{};
  m_killEvent.reset();
  m_ackEvent.reset();
}

bool CDirectLink::Open(uint32_t baud) {
  if (m_port.IsOpen()) return false;
  if (CComPort::QueryPortState(m_portName) != CComPort::kPortAvailable) return false;

  CreateEvents();
  if (m_port.OpenPort(m_portName, 0, 0, true) != 0) {
    // Nothing of a failed open stays behind: the next Open creates the events afresh.
    ReleaseEvents();
    return false;
  }
  m_hungUp = false;
  m_port.SetLineFormat(baud, 8, plat::NOPARITY, plat::ONESTOPBIT);
  m_port.SetFlowControl(0);
  m_port.SetReadMode(0);
  m_port.PurgeBuffers();
  return true;
}

void CDirectLink::Close() {
  if (!m_port.IsOpen()) {
    ReleaseEvents();
    return;
  }
  if (m_killEvent) m_killEvent->Set();
  m_receiveFinished.Wait(kCloseWaitMs);
  // The port before the events: closing it ends anything that could still complete into them.
  m_port.ClosePort();
  ReleaseEvents();
}

bool CDirectLink::Send(uint8_t command, uint16_t address, uint8_t value) {
  if (!m_port.IsOpen()) return false;
  m_port.PurgeBuffers();

  std::optional<SFrame> built;
  switch (command) {
    case SCMD_READ:
      built = SFrame::Read(address, 2);
      break;
    case SCMD_WRITE:
      built = SFrame::Write(address, value);
      break;
    case SCMD_STATUS:
      built = SFrame::Status();
      break;
    default:
      return false;
  }
  if (!built) return false;
  const SFrame& frame = *built;
  std::copy(frame.bytes.begin(), frame.bytes.end(), m_sendBuffer.begin());
  m_expectedLength = frame.ReplyLength();
  const uint32_t rc = m_port.WriteBytes(m_sendBuffer.data(), static_cast<uint32_t>(frame.bytes.size()), nullptr,
                                        nullptr, CComPort::kInfinite);
  // A port that hung up turns every write away with a general failure.
  if (rc == plat::ERROR_GEN_FAILURE) m_hungUp = true;
  return rc == 0;
}

int CDirectLink::Receive(uint32_t timeoutMs, int budget) {
  int result = kReceiveError;
  m_receiveList.clear();

  // Own references: a Close on another thread lets go of the link's after its wait for us.
  const std::shared_ptr<plat::Event> ack = m_ackEvent;
  const std::shared_ptr<plat::Event> kill = m_killEvent;
  if (!m_port.IsOpen() || !ack || !kill) {
    m_receiveFinished.Set();
    return kReceiveError;
  }

  bool waitPending = false;
  do {
    m_port.SetEventFilter(kReceiveEventFilter);
    m_port.WaitForEvent(&m_eventOv, CComPort::kInfinite);
    waitPending = true;

    const uint32_t woken = plat::Event::WaitAny({ack.get(), kill.get()}, timeoutMs);
    if (woken == plat::kWaitObject0) {
      waitPending = false;
      ack->Reset();
      const uint32_t events = m_port.TakeEvents();
      if (events & plat::EV_BREAK) --budget;
      if (events & plat::EV_CTS) --budget;
      if (events & plat::EV_DSR) --budget;
      if (events & plat::EV_ERR) {
        m_port.TakeLineError();
        result = kReceiveError;
        budget = 0;
      }
      if (events & plat::EV_RLSD) {
        result = kReceiveError;
        budget = 0;
      }
      if (events & plat::EV_RXCHAR) {
        uint8_t chunk[kReadChunk];
        size_t burst = 0;
        uint32_t got = 0;
        do {
          got = 0;
          m_port.ReadBytes(chunk, kReadChunk, &got, nullptr, CComPort::kInfinite);
          m_receiveList.insert(m_receiveList.end(), chunk, chunk + got);
          burst += got;
        } while (got > 0 && burst < kMaxBurstBytes);
        --budget;
      }
      // A wait that ended without any event of the filter (the port's wait was ended from
      // outside) still costs a unit, so a line that keeps ending waits cannot hold us.
      if ((events & kReceiveEventFilter) == 0) --budget;
    } else if (woken == plat::kWaitObject0 + 1) {
      result = kReceiveStopped;
      budget = 0;
    } else if (woken == plat::kWaitTimeout) {
      result = kReceiveTimeout;
      budget = 0;
    } else {
      result = kReceiveError;
      budget = 0;
    }
  } while (m_receiveList.size() < m_expectedLength && budget > 0);

  // A wait that did not end by itself is ended here, so that nothing completes into the
  // acknowledge event later.
  if (waitPending) m_port.CancelAndSettle(m_eventOv);
  if (m_receiveList.size() >= m_expectedLength) result = kReceiveComplete;
  if (!m_receiveList.empty()) m_hungUp = false;  // the line is back
  m_receiveFinished.Set();
  return result;
}

uint8_t CDirectLink::RemoveHead() {
  if (m_receiveList.empty()) return 0;
  const uint8_t b = m_receiveList.front();
  m_receiveList.pop_front();
  return b;
}
