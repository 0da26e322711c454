#pragma once
// The terminal's synchronous link to a Kelvast(T): 'S' frames over a port of its own, on the
// caller's thread.
//
// Calling order: SetPortName, Open, then any number of Send + Receive pairs (the owner reads the
// receive list after each Receive), then Close. Receive blocks the calling thread for up to its
// time-out per wait. Close may also run on another thread: it stops a Receive in progress through
// the kill event and waits up to a second for it to end.
//
// The link waits on two named events, "ZEMO_COM_EVENT_ACK" (its comm-event waits complete into it)
// and "ZEMO_OVERLAPPED_COM_KILL_EVENT". They are names in the process's own table and exist from
// an Open to the next Close; every Open starts with both clear.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "CComPort.h"
#include "sync/Event.h"

class CDirectLink {
 public:
  static constexpr const char* kAckEventName = "ZEMO_COM_EVENT_ACK";
  static constexpr const char* kKillEventName = "ZEMO_OVERLAPPED_COM_KILL_EVENT";

  // Results of Receive.
  static constexpr int kReceiveError = 0;     // line error, carrier change, failure, budget used up
  static constexpr int kReceiveComplete = 1;  // the expected length has arrived
  static constexpr int kReceiveTimeout = 2;   // a wait ran out
  static constexpr int kReceiveStopped = 3;   // Close from elsewhere

  // EV_RXCHAR | EV_CTS | EV_DSR | EV_RLSD | EV_BREAK | EV_ERR
  static constexpr uint32_t kReceiveEventFilter = 0xF9;
  static constexpr size_t kSendBufferSize = 1024;

  CDirectLink();
  virtual ~CDirectLink();
  CDirectLink(const CDirectLink&) = delete;
  CDirectLink& operator=(const CDirectLink&) = delete;

  // "COMn"; set before Open.
  void SetPortName(const std::string& name) { m_portName = name; }
  const std::string& GetPortName() const { return m_portName; }

  // Opens the port for overlapped I/O at `baud`, 8 data bits, no parity, 1 stop bit, no flow
  // control, non-blocking reads, both queues purged. False when the link is open already or the
  // port is absent, in use or cannot be opened.
  bool Open(uint32_t baud);
  void Close();
  // Purges both queues and writes one frame: SCMD_READ (2 bytes at `address`), SCMD_WRITE (`value`
  // at `address`) or SCMD_STATUS. False on a closed link, for any other command (nothing is
  // written) or when the write fails.
  bool Send(uint8_t command, uint16_t address, uint8_t value);
  // Collects the reply of the last Send into the receive list: waits up to timeoutMs for each
  // burst of line events; every burst of characters and every break, CTS or DSR change costs one
  // unit of `budget`. Returns one of the kReceive* results.
  int Receive(uint32_t timeoutMs, int budget);

  // The reply bytes of the last Receive, in arrival order (bytes beyond the expected length
  // included).
  size_t GetReceiveCount() const { return m_receiveList.size(); }
  // Removes and returns the first byte; 0 when the list is empty.
  uint8_t RemoveHead();
  const std::deque<uint8_t>& GetReceiveList() const { return m_receiveList; }
  // The reply length, echo included, that the last accepted Send waits for: 12, 13 or 14.
  size_t GetExpectedLength() const { return m_expectedLength; }

  CComPort& GetPort() { return m_port; }
  // True once a Send met a port that hung up (the device side closed, the adapter was unplugged)
  // and nothing has arrived since. Such a port stays useless even once the device is back on the
  // same name: only a Close and an Open reach it again. False after every Open.
  bool HasHungUp() const { return m_hungUp; }

 private:
  void CreateEvents();
  void ReleaseEvents();

  CComPort m_port;
  std::string m_portName;
  std::array<uint8_t, kSendBufferSize> m_sendBuffer{};
  std::shared_ptr<plat::Event> m_killEvent;
  plat::Event m_receiveFinished{false, false};
  size_t m_expectedLength = 0;
  plat::SerialOverlapped m_eventOv;
  std::shared_ptr<plat::Event> m_ackEvent;
  std::deque<uint8_t> m_receiveList;
  bool m_hungUp = false;
};
