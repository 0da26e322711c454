#pragma once
// A serial port with the programs' comm semantics, over termios. Every operation returns the
// error number the programs test (0 success; see SerialErrors.h) instead of raising anything.
#include <cstdint>
#include <memory>
#include <string>

#include "serial/CommTypes.h"

namespace plat {

class Event;
struct SerialOverlapped;

class SerialPort {
 public:
  // Opens a "COMn", "COMn:" or "\\.\COMn" name through the port map, exclusively. With
  // overlapped=true the event wait, read and write may be given a SerialOverlapped.
  // Errors: 2 no such port, 5 denied or in use, 32 in use (advisory lock held elsewhere), ...
  static uint32_t Open(const std::string& name, bool overlapped, std::unique_ptr<SerialPort>& port);
  ~SerialPort();  // closes
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  uint32_t Close();
  bool IsOverlapped() const;

  uint32_t GetCommState(Dcb& dcb) const;
  uint32_t SetCommState(const Dcb& dcb);
  uint32_t GetCommTimeouts(CommTimeouts& t) const;
  uint32_t SetCommTimeouts(const CommTimeouts& t);
  uint32_t SetupComm(uint32_t inQueue, uint32_t outQueue);
  uint32_t GetDefaultConfig(Dcb& dcb) const;  // a raw 9600 8N1 line

  uint32_t SetCommMask(uint32_t mask);  // completes a pending event wait with 0 events
  uint32_t GetCommMask(uint32_t& mask) const;
  // Without overlapped: blocks until an event of the mask, or until the mask is set, the port is
  // closed or CancelIo runs (then *events = 0). With overlapped: returns 0 when the result is
  // already there (the overlapped event is set too), or 997 (pending) and completes into the
  // overlapped's event from a thread the layer owns.
  uint32_t WaitCommEvent(uint32_t* events, SerialOverlapped* ov);

  // The read honours the time-outs (interval, multiplier, constant; MAXDWORD/0/0 returns at once
  // with what is buffered). The write honours the write time-outs. Overlapped forms as above.
  uint32_t ReadFile(void* buffer, uint32_t count, uint32_t* done, SerialOverlapped* ov);
  uint32_t WriteFile(const void* buffer, uint32_t count, uint32_t* done, SerialOverlapped* ov);
  // The result of an overlapped operation: 0 with *done filled, 996 when still pending and
  // wait=false, or the operation's error.
  uint32_t GetOverlappedResult(SerialOverlapped* ov, uint32_t* done, bool wait);
  // Cancels every pending operation of this port: each completes with 995 (aborted).
  uint32_t CancelIo();

  uint32_t PurgeComm(uint32_t flags);
  uint32_t ClearCommError(uint32_t* errors, ComStat* stat);
  uint32_t EscapeCommFunction(uint32_t function);
  uint32_t GetCommModemStatus(uint32_t* status);
  uint32_t SetCommBreak();
  uint32_t ClearCommBreak();

  const std::string& DevicePath() const;

 private:
  SerialPort();
  struct Impl;
  std::unique_ptr<Impl> m;
};

// One overlapped operation record. The caller owns it and its event; the event is set when the
// operation completes. One operation at a time per record.
struct SerialOverlapped {
  Event* hEvent = nullptr;
  // Filled by the layer.
  struct State;
  std::shared_ptr<State> state;
};

}  // namespace plat
