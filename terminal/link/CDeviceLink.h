#pragma once
// The terminal's command link to a Kelvast(D) over the serial link library. SendCommand builds the
// 4-byte command frame, records which reply header to look for and which code the reply carries,
// and queues the frame with Ricevuto as its callback. Ricevuto (on the link's threads) skips the
// echo of each send, collects the 4-byte reply that follows it (starting over at every send) and,
// on the link's final call for the message, posts it (or the failure) to the reply window as
// WM_LINK_REPLY. Replies are matched to commands in order.
//
// Dialogs queue one or more SendCommand inside a pause of the serial link (CSerial::InsON, then
// InsOFF: CLinkDialog::LinkPause); one WM_LINK_REPLY then arrives per command, in the order sent.
// Before a dialog closes or abandons an exchange it calls CancelPending.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "CIntList.h"
#include "LinkMessages.h"
#include "sync/MessageTarget.h"

class CSerial;

class CDeviceLink {
 public:
  static constexpr unsigned int kDefaultSendsPerCommand = 4;
  static constexpr unsigned long kDefaultSendTimeoutMs = 3000;

  // Works on `serial`; the newest link is the one Ricevuto serves (g_pDeviceLink).
  explicit CDeviceLink(CSerial& serial);
  virtual ~CDeviceLink();
  CDeviceLink(const CDeviceLink&) = delete;
  CDeviceLink& operator=(const CDeviceLink&) = delete;

  // command: 0x80-0x85, CMD_EE_READ (0xC0) or CMD_EE_WRITE (0xC1; offset = the word number).
  // value: the coded word (the word number for reads). Every reply and failure goes to `window`,
  // which replaces the reply window of the commands still queued. The window is not kept alive by
  // the link: a reply for a window that is gone is freed here.
  // False for any other command (nothing sent, nothing posted).
  // False too for a frame that cannot carry the value: a value with bit 7 in either byte (a coded
  // word holds two 7-bit groups) or a command + offset past 0xFF. Nothing is sent, and the failure
  // is posted at once (WM_LINK_REPLY with LINK_REPLY_FAILED), so a dialog that does not look at
  // the result still gets the one reply it waits for and never hangs. Dialogs check their values
  // before the first write of a batch and say what is wrong; this is the last line behind them. True means exactly one
  // WM_LINK_REPLY will come, unless CancelPending removes the command first. On a link that is not
  // active the failure is posted at once, once per exchange (until the next CancelPending).
  bool SendCommand(int command, const plat::MessageTargetPtr& window, uint16_t value,
                   uint8_t offset);
  // Removes every queued command and forgets any reply collected for them. Always true.
  bool CancelPending();
  // Every reply and failure of the commands still queued goes to `window` from now on. When this
  // returns, no post to the window before is still under way: what was posted to it is in its
  // queue, and nothing more will be.
  void SetReplyWindow(const plat::MessageTargetPtr& window);

  // Sends per command and the reply time-out of each send.
  void SetSendsPerCommand(unsigned int sends);
  unsigned int SendsPerCommand() const;
  void SetSendTimeout(unsigned long ms);
  unsigned long SendTimeout() const;

  // The reply collector behind Ricevuto (state, chunk): see Ricevuto.h.
  int Receive(int* state, int len, const char* data);

 private:
  void Post(uintptr_t wParam, unsigned char* block);

  // Held while a reply is posted, from the choice of its window to the post: SetReplyWindow waits
  // for a post under way.
  std::mutex m_postLock;
  mutable std::mutex m_lock;  // guards everything below
  uint8_t m_replyComplete = 0;
  CIntList m_expectedHeaders;
  CIntList m_replyCodes;
  unsigned char m_replyBuffer[LINK_REPLY_BLOCK_SIZE] = {};
  uint8_t m_synchronising = 0;
  std::weak_ptr<plat::MessageTarget> m_replyWindow;

  CSerial& m_serial;
  unsigned int m_sendsPerCommand = kDefaultSendsPerCommand;
  unsigned long m_sendTimeout = kDefaultSendTimeoutMs;
  bool m_closedLinkFailurePosted = false;
};

// The link Ricevuto serves: set by the newest CDeviceLink, cleared when it goes.
extern std::atomic<CDeviceLink*> g_pDeviceLink;
