#pragma once
// The base of every dialog that talks to a Kelvast(D) through the device link. It takes
// WM_LINK_REPLY, owns the reply block from the moment it arrives (the block is freed when the
// dialog's handler returns, whatever the handler does), steps the dialog's activity lamp when the
// dialog named one, and hands the dialog either OnReply with the decoded frame or OnLinkFailed.
//
// The order for each reply: a dialog that takes no replies any more (TakesReplies false) drops it
// unseen and the lamp keeps still; else the lamp steps; then a failure goes to OnLinkFailed, a
// reply with its block to OnReply. A success code without a block (the link never posts one) is
// dropped after the lamp step.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "UnfinishedWrite.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "ui/DialogBase.h"

class BoardCheck;
class CRedmark;
class CWriteBatch;

class CLinkDialog : public plat::DialogBase {
  Q_OBJECT

 public:
  explicit CLinkDialog(int templateId = 0, QWidget* parent = nullptr);
  ~CLinkDialog() override;

  // Who closes a window under a write on its way: the user (its exit, Esc or close box: a box can
  // tell what did not finish) or the program's closing (its main window, the session's end: no box,
  // standard error names it).
  enum class Closing { ByUser, ByProgram };
  // The program's closing, before its link closes: every link dialog that runs lets its write on
  // the wire finish (FinishWriteOnTheWire).
  static void FinishWritesOnTheWire();

 protected:
  // The lamp every reply and every failure steps before the dialog sees it; none by default.
  void SetReplyLamp(CRedmark* lamp) { m_replyLamp = lamp; }
  // False once the dialog is ending: replies still arriving are freed unseen. By default from End on.
  virtual bool TakesReplies() const { return !m_ended; }
  // A reply to the command whose reply code is `command`; the frame is the block's bytes 0-3.
  virtual void OnReply(plat::WPARAM command, const ReplyFrame& frame) = 0;
  // The link gave up on a command (LINK_REPLY_FAILED).
  virtual void OnLinkFailed() {}
  // A click on a button of the dialog: a Forms button's click event or a Windows button's
  // BN_CLICKED (a radio button's included). Nothing by default.
  virtual void OnClick(int) {}

  // The write batch of this dialog that is on its way to the board: what the board has not
  // acknowledged yet, or nothing (none of it has gone out, or it is over). None by default.
  virtual std::optional<UnfinishedWrite> WriteOnTheWire() const { return std::nullopt; }
  // Before a window closes under a write on its way: the batch goes on to its end as it would have
  // gone (UnfinishedWrite::Finish), its replies taken here and never handed to OnReply, and what
  // the board did not acknowledge is told, by a box in the user's language when the user closes,
  // on standard error when the program does. Once per run: a later call does nothing. True when
  // nothing was left unwritten.
  bool FinishWriteOnTheWire(Closing how);

  // Each run starts afresh (not ended, no write's wait cursor); a dialog's OnInitDialog calls it
  // first.
  bool OnInitDialog() override;
  // Ends the run once. The first call empties the device link's queue (CDeviceLink::CancelPending)
  // and ends with `result`; a later call does nothing (a close that comes while a failure box is up,
  // a reply that was already waiting).
  void End(int result);
  bool Ended() const { return m_ended; }

  // The wait cursor of a write on its way: shown once however often it is asked for while the write
  // goes on, taken back by ReleaseWaitCursor (and at the end of the run).
  void HoldWaitCursor();
  void ReleaseWaitCursor();

  // After the link gave up on a dialog that writes in batches: a write of `batch` on its way counts
  // as cut (CWriteBatch::MarkCut; Retry sends it again whole), `ask` puts the dialog's Retry-or-Cancel
  // question, told whether the batch was cut, and on Retry the library link is opened again when
  // its port hung up (ReopenLibraryLinkForRetry) before the dialog asks the device anything. Ended
  // when the dialog ended while the question was up: the caller then does nothing more.
  enum class AfterFailure { Retry, GiveUp, Ended };
  AfterFailure AskRetryAfterCut(CWriteBatch& batch, int (*ask)(plat::DialogBase&, bool batchCut));

  // Before a write batch and before each resend after Retry: is the board on the port the one the
  // dialog read? Empties the device link's queue (a dialog that polls starts its polling again
  // itself afterwards), dispatches the replies already waiting for this window, then reads again
  // every word `check` recorded. The replies of that read go to the check, never to OnReply; when
  // the last has come, OnBoardConfirmed (every word as recorded, or as `pending` writes it) or
  // OnOtherBoard (the words that differ) follows. A link failure abandons the check and goes to
  // OnLinkFailed as any. A check with nothing recorded confirms at once. `check` must outlive the
  // confirmation (a member of the dialog).
  void ConfirmBoard(BoardCheck& check, const CWriteBatch* pending = nullptr);
  bool ConfirmingBoard() const { return m_check != nullptr; }
  virtual void OnBoardConfirmed() {}
  virtual void OnOtherBoard(const std::vector<uint8_t>& differing) { (void)differing; }

  // The ways out of a dialog that runs a device sequence (the production dialogs), named once in its
  // constructor: Enter does nothing (the dialog's own buttons act); Esc and a click on
  // `cancelButton` go to OnCancel, which ends the run (End) with `cancelled`; the title bar's close
  // box ends it with `closed`, or acts as Esc when there is none. A dialog that names none keeps the
  // plain dialog's keys. Either way the write on the wire ends first (FinishWriteOnTheWire, by the
  // user); a dialog's own exit buttons and overrides of these call it themselves.
  struct WaysOut {
    int cancelButton;
    int cancelled;
    std::optional<int> closed = std::nullopt;
  };
  void SetWaysOut(const WaysOut& ways) { m_waysOut = ways; }
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;

  // Within OnReply: hands the whole reply block (LINK_REPLY_BLOCK_SIZE bytes from malloc) to the
  // caller, who frees it with free() from then on. Null outside OnReply or once taken.
  unsigned char* TakeReplyBlock();
  // The word number an EE read or write reply answers: its header less 0xC1.
  static uint8_t WordOfReply(const ReplyFrame& frame);

  // While it lives the serial link starts no new send (CSerial::InsON, then InsOFF at its end), so
  // the commands queued meanwhile go on the wire as one batch. Pauses do not nest: the serial
  // link's pause is one flag, which the inner pause would lift.
  class LinkPause {
   public:
    LinkPause();
    ~LinkPause();
    LinkPause(const LinkPause&) = delete;
    LinkPause& operator=(const LinkPause&) = delete;
  };
  // One command to this dialog, as a batch of its own; the arguments are CDeviceLink::SendCommand's.
  // True when its one reply (or failure) will come.
  bool SendCommand(int command, uint16_t value = 0, uint8_t offset = 0);
  // The requests of a batch to this dialog, in their order, as one batch.
  void SendRequests(std::span<const LinkRequest> batch);

  void OnMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) final;
  // Takes a Windows button's BN_CLICKED to OnClick. A dialog that wants other notifications
  // (EN_CHANGE, EN_KILLFOCUS) takes them in its own OnCommand and hands the rest on here.
  void OnCommand(int id, int code) override;
  // Takes the click events of the Forms buttons to OnClick.
  void OnControlEvent(int id, int32_t dispid) final;

 private:
  struct BlockFree {
    void operator()(unsigned char* block) const { std::free(block); }
  };

  void Clicked(int id);

  // The running link dialogs, for the program's closing (user-interface thread only).
  CLinkDialog* m_nextDialog = nullptr;
  CLinkDialog* m_previousDialog = nullptr;
  // Where the replies posted to this dialog go while its write on the wire is finished.
  plat::MessageTarget* m_handOver = nullptr;
  bool m_wireWriteClosed = false;  // FinishWriteOnTheWire ran in this run
  CRedmark* m_replyLamp = nullptr;
  BoardCheck* m_check = nullptr;  // the confirmation under way
  unsigned m_confirmations = 0;   // confirmations asked for in this dialog's life
  std::optional<WaysOut> m_waysOut;
  bool m_ended = false;
  bool m_waitCursorHeld = false;
  std::unique_ptr<unsigned char, BlockFree> m_block;  // the reply being handled
};
