#pragma once
// A serial port with the programs' comm semantics, over termios. Every operation returns the
// error number the programs test (0 success; see SerialErrors.h) instead of raising anything.
//
// - The port is always raw: every byte value passes unchanged both ways unless XON/XOFF flow is
//   asked for. The object keeps the whole Dcb it was given and returns it on read-back, even where
//   the device ignores parts of it (a pseudo-terminal has no parity, byte size or modem lines).
//   On a pseudo-terminal a block whose format (parity, data bits, stop bits) the tty refuses is
//   applied without that format and succeeds; a real tty's refusal is reported.
// - Waits block in poll() on the tty and on an eventfd of their own, so SetCommMask, CancelIo,
//   PurgeComm (abort) and Close wake them at once. New input is seen through an edge-triggered
//   epoll on the tty: EV_RXCHAR means bytes arrived since the previous wait returned and are still
//   unread, so a reader that waits again without reading blocks instead of spinning.
// - A hang-up (the peer closed, the adapter was unplugged) is reported once, as error 31, by the
//   first event wait or read that meets it. After that the line counts as quiet: an event wait
//   blocks until data, SetCommMask, CancelIo or Close; a read waits out its time-outs on its
//   eventfd, looking at the line again every 200 ms (the tty reports POLLHUP for ever, so it
//   cannot be polled). The report is armed again once the hang-up is over.
// - Event wait results: SetCommMask -> 0 with *events = 0; CancelIo or Close -> 995 with
//   *events = 0. A second event wait while one is pending fails with 87, as does a wait with an
//   empty mask. EV_CTS/DSR/RLSD/RING are looked for every 100 ms while the mask asks for them and
//   the tty has modem lines; EV_ERR/EV_BREAK come from the driver's error counters (where it keeps
//   them) and from the fault seam; EV_RXFLAG: the wait takes the waiting bytes into the port's own
//   input queue (reads and queue counts include it) and looks for the event character.
// - Overlapped operations run on worker threads of the port (a few, made on demand, so a pending
//   event wait never holds up a write) and complete into the caller's event, without any UI loop.
// - On a pseudo-terminal, modem-line calls that the tty refuses (ENOTTY/EINVAL) succeed and the
//   line state is kept in the object; GetCommModemStatus reports no lines there (0).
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
  // Cancels every read, write and event wait of this port issued before it returns, whether it
  // is still queued, being taken up by a worker or blocked: each completes with 995 (aborted)
  // and its event is set. One that had already finished its work keeps its own result.
  uint32_t CancelIo();

  uint32_t PurgeComm(uint32_t flags);
  uint32_t ClearCommError(uint32_t* errors, ComStat* stat);
  uint32_t EscapeCommFunction(uint32_t function);
  uint32_t GetCommModemStatus(uint32_t* status);
  uint32_t SetCommBreak();
  uint32_t ClearCommBreak();

  // The RTS and DTR state the port last set (kept in the object; also on a pseudo-terminal).
  uint32_t GetModemControl(bool* rts, bool* dtr) const;

  const std::string& DevicePath() const;
  int ComNumber() const;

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
