#pragma once
// The terminal's own thin class over one serial port, used by the direct link to a Kelvast(T).
//
// Every operation stores the error number of what it did (0 on success) as the last error instead
// of raising anything; the error-code operations also return it. The numbers are those the
// platform's serial layer reports, plus a few of the class's own:
//   6           the port is not open
//   1           an event wait, read or write with a caller's overlapped record or a finite
//               time-out on a port opened without overlapped I/O (checked before any I/O)
//   1247        OpenPort on an open port
//   1460        an event wait, read or write through the internal overlapped record did not end
//               within its time-out; it has been cancelled and nothing is left pending
//   0x80070057  a flow-control or read mode other than those listed
//
// The class holds no lock: one thread drives it. An event wait started with a caller's overlapped
// record completes into that record's event from the serial layer's own thread.
#include <cstdint>
#include <memory>
#include <string>

#include "serial/SerialPort.h"
#include "sync/Event.h"

class CComPort {
 public:
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;
  static constexpr uint32_t kInvalidArgument = 0x80070057u;
  // The filter OpenPort sets: EV_RXCHAR | EV_RLSD | EV_ERR.
  static constexpr uint32_t kOpenEventFilter = 0xC1;

  // Answers of QueryPortState.
  static constexpr int kPortAvailable = 0;
  static constexpr int kPortNotPresent = 1;
  static constexpr int kPortInUse = 2;
  static constexpr int kPortFailure = -1;

  CComPort();
  virtual ~CComPort();
  CComPort(const CComPort&) = delete;
  CComPort& operator=(const CComPort&) = delete;

  // Opens "COMn" exclusively. Queue sizes of 0 and 0 leave the driver's queues alone. The port
  // starts with the system's default line configuration, the event filter 0xC1 and read mode 0.
  virtual uint32_t OpenPort(const std::string& name, uint32_t inQueue, uint32_t outQueue,
                            bool overlapped);
  // Closes the port and its overlapped event; harmless on a closed port. Always 0.
  virtual uint32_t ClosePort();
  // parity: NOPARITY 0 ... SPACEPARITY 4; parity checking is on for any parity but 0.
  // stopBits: ONESTOPBIT 0, ONE5STOPBITS 1, TWOSTOPBITS 2.
  virtual uint32_t SetLineFormat(uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
  virtual uint32_t SetSignalChar(char ch, bool addToFilter);
  virtual uint32_t SetEventFilter(uint32_t mask);
  // Waits for an event of the filter; the events land in the received-events word (TakeEvents).
  virtual uint32_t WaitForEvent(plat::SerialOverlapped* ov, uint32_t timeoutMs);
  // 0 none, 1 hardware (CTS/DSR out, DTR/RTS handshake), 2 software (XON/XOFF).
  virtual uint32_t SetFlowControl(int mode);
  // 0: a read returns at once with what is buffered; 1: a read waits for the full count.
  virtual uint32_t SetReadMode(int mode);

  // The getters read the port's line settings each time; -1 (GetSignalChar: 0) with the error
  // stored when the port is closed or the settings cannot be read.
  virtual int GetBaud();
  virtual int GetByteSize();
  virtual int GetParityMode();  // 0 whenever parity checking is off
  virtual int GetStopBitMode();
  virtual int GetFlowControl();  // 1 hardware, 2 software, else 0
  virtual uint32_t GetEventFilter();  // 0 and error 6 on a closed port
  virtual char GetSignalChar();

  virtual uint32_t WriteText(const char* text, uint32_t* written, plat::SerialOverlapped* ov,
                             uint32_t timeoutMs);
  virtual uint32_t WriteBytes(const void* buffer, uint32_t length, uint32_t* written,
                              plat::SerialOverlapped* ov, uint32_t timeoutMs);
  virtual uint32_t ReadBytes(void* buffer, uint32_t length, uint32_t* read,
                             plat::SerialOverlapped* ov, uint32_t timeoutMs);

  // Opens the name for a moment: kPortAvailable, kPortNotPresent, kPortInUse or kPortFailure.
  static int QueryPortState(const std::string& name);
  uint32_t PurgeBuffers();  // both directions' queues are cleared
  uint32_t SendBreak();     // a 100 ms break
  // The events of the last wait that the filter asks for; the word is cleared.
  uint32_t TakeEvents();
  // Clears a line error; its CE_* flags, 0 on failure.
  uint32_t TakeLineError();
  bool GetCts();
  bool GetDsr();
  bool GetRing();
  bool GetRlsd();
  bool IsOpen() const { return m_handle != nullptr; }
  plat::SerialPort* GetHandle() const { return m_handle.get(); }
  uint32_t GetLastError() const { return m_lastError; }

  // Cancels the port's pending I/O and waits (a second at most) until the operation of `ov` has
  // ended, so that nothing completes into its event afterwards; the event is left clear.
  void CancelAndSettle(plat::SerialOverlapped& ov);

 private:
  enum class IoKind { Event, Write, Read };
  uint32_t RunIo(IoKind kind, void* buffer, uint32_t length, uint32_t* count,
                 plat::SerialOverlapped* ov, uint32_t timeoutMs);
  bool ReadState(plat::Dcb& dcb);
  bool ModemBit(uint32_t bit);

  uint32_t m_lastError = 0;
  std::unique_ptr<plat::SerialPort> m_handle;
  uint32_t m_receivedEvents = 0;
  uint32_t m_eventFilter = 0;
  std::unique_ptr<plat::Event> m_overlappedEvent;
  // The internal overlapped record; a member so that it outlives any completion in flight.
  plat::SerialOverlapped m_internalOv;
};
