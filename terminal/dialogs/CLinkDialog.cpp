#include "CLinkDialog.h"

#include "ActivityLamp.h"
#include "BoardCheck.h"
#include "CRedmark.h"
#include "CWriteBatch.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "components/ComResult.h"
#include "protocol/CommandCodes.h"

namespace {
// A plain pointer, never destroyed: the program's closing may run inside exit(), after the
// destructors of statics made late.
CLinkDialog* g_firstDialog = nullptr;
}  // namespace

CLinkDialog::CLinkDialog(int templateId, QWidget* parent) : plat::DialogBase(templateId, parent) {
  m_nextDialog = g_firstDialog;
  if (m_nextDialog != nullptr) m_nextDialog->m_previousDialog = this;
  g_firstDialog = this;
}

CLinkDialog::~CLinkDialog() {
  if (m_previousDialog != nullptr)
    m_previousDialog->m_nextDialog = m_nextDialog;
  else
    g_firstDialog = m_nextDialog;
  if (m_nextDialog != nullptr) m_nextDialog->m_previousDialog = m_previousDialog;
}

void CLinkDialog::FinishWritesOnTheWire() {
  for (CLinkDialog* d = g_firstDialog; d != nullptr; d = d->m_nextDialog)
    if (d->IsRunning()) d->FinishWriteOnTheWire(Closing::ByProgram);
}

bool CLinkDialog::FinishWriteOnTheWire(Closing how) {
  if (m_wireWriteClosed) return true;
  m_wireWriteClosed = true;
  const std::optional<UnfinishedWrite> write = WriteOnTheWire();
  if (!write) return true;
  // A window the user closes stays on the screen, busy, while its batch ends. Nothing else of the
  // program runs meanwhile: no event is handled, so no reply reaches the dialog's own handlers.
  const bool busy = how == Closing::ByUser && !write->cut;
  if (busy) BeginWaitCursor();
  const std::vector<uint8_t> left = write->Finish([this](plat::MessageTarget& queue) {
    m_handOver = &queue;
    PumpPostedMessages();
    m_handOver = nullptr;
  });
  if (busy) EndWaitCursor();
  if (left.empty()) return true;
  if (write->tell != nullptr)
    write->tell(*this, how == Closing::ByUser, write->describe ? write->describe(left) : write->Numbers(left),
                write->Numbers(left));
  return false;
}

unsigned char* CLinkDialog::TakeReplyBlock() { return m_block.release(); }

uint8_t CLinkDialog::WordOfReply(const ReplyFrame& frame) {
  return static_cast<uint8_t>(frame.Header() - CMD_EE_WRITE);
}

CLinkDialog::LinkPause::LinkPause() { g_serialLink.InsON(); }

CLinkDialog::LinkPause::~LinkPause() { g_serialLink.InsOFF(); }

bool CLinkDialog::SendCommand(int command, uint16_t value, uint8_t offset) {
  const LinkPause pause;
  return g_deviceLink.SendCommand(command, Handle(), value, offset);
}

void CLinkDialog::SendRequests(std::span<const LinkRequest> batch) {
  const plat::MessageTargetPtr window = Handle();
  const LinkPause pause;
  for (const LinkRequest& r : batch) g_deviceLink.SendCommand(r.command, window, r.word, 0);
}

void CLinkDialog::ConfirmBoard(BoardCheck& check, const CWriteBatch* pending) {
  // Whatever was queued before belongs to the dialog's earlier reads: dropped, and what already
  // came handed on, so that every reply from here on answers the check's read.
  m_check = nullptr;
  g_deviceLink.CancelPending();
  // A failure handed on here may put the Retry question, whose Retry confirms the board itself:
  // this confirmation then gives way to that one.
  const unsigned started = ++m_confirmations;
  PumpWaitingMessages();
  if (!IsRunning() || m_ended || started != m_confirmations) return;
  const std::vector<LinkRequest> requests = check.Start(pending);
  if (!check.Running()) {
    OnBoardConfirmed();
    return;
  }
  m_check = &check;
  SendRequests(requests);
}

bool CLinkDialog::OnInitDialog() {
  m_check = nullptr;
  m_ended = false;
  m_wireWriteClosed = false;
  m_handOver = nullptr;
  m_waitCursorHeld = false;
  return plat::DialogBase::OnInitDialog();
}

void CLinkDialog::HoldWaitCursor() {
  if (m_waitCursorHeld) return;
  m_waitCursorHeld = true;
  BeginWaitCursor();
}

void CLinkDialog::ReleaseWaitCursor() {
  if (!m_waitCursorHeld) return;
  m_waitCursorHeld = false;
  EndWaitCursor();
}

CLinkDialog::AfterFailure CLinkDialog::AskRetryAfterCut(CWriteBatch& batch,
                                                       int (*ask)(plat::DialogBase&, bool batchCut)) {
  batch.MarkCut();
  const int answer = ask(*this, batch.Cut());
  if (!IsRunning()) return AfterFailure::Ended;
  if (answer != plat::IDRETRY) return AfterFailure::GiveUp;
  // The adapter may have been pulled and put back: a port that hung up opens again first.
  ReopenLibraryLinkForRetry();
  return AfterFailure::Retry;
}

void CLinkDialog::End(int result) {
  if (m_ended) return;
  m_ended = true;
  m_check = nullptr;
  g_deviceLink.CancelPending();
  EndDialog(result);
}

// Every way out the user takes lets a write on its way end first.

void CLinkDialog::OnOK() {
  if (m_waysOut) return;
  // The plain dialog's Enter: fields that do not pass keep it open, with its write going on.
  if (!UpdateData(true)) return;
  FinishWriteOnTheWire(Closing::ByUser);
  EndDialog(plat::IDOK);
}

void CLinkDialog::OnCancel() {
  FinishWriteOnTheWire(Closing::ByUser);
  if (m_waysOut)
    End(m_waysOut->cancelled);
  else
    plat::DialogBase::OnCancel();
}

void CLinkDialog::OnClose() {
  if (m_waysOut && m_waysOut->closed) {
    FinishWriteOnTheWire(Closing::ByUser);
    End(*m_waysOut->closed);
  } else {
    plat::DialogBase::OnClose();  // acts as Esc, through the dialog's own OnCancel
  }
}

void CLinkDialog::Clicked(int id) {
  if (m_waysOut && id == m_waysOut->cancelButton)
    OnCancel();
  else
    OnClick(id);
}

void CLinkDialog::OnCommand(int id, int code) {
  // A Forms button reports its click as its own event too: it is taken from there alone.
  if (code == plat::BN_CLICKED && GetControl(id) == nullptr) Clicked(id);
}

void CLinkDialog::OnControlEvent(int id, int32_t dispid) {
  if (dispid == plat::DISPID_CLICK) Clicked(id);
}

void CLinkDialog::OnMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (message != WM_LINK_REPLY) return;
  if (m_handOver != nullptr) {
    // A write on the wire is being finished: its replies are the finish's.
    m_handOver->Post(message, wParam, lParam, [](intptr_t block) { std::free(reinterpret_cast<void*>(block)); });
    return;
  }
  // Owned from here: freed on every way out, a handler that ends the dialog included.
  // A handler may run a nested message loop (a message box) in which the next reply arrives, so
  // each reply keeps its block in a local and only lends it to m_block while OnReply runs.
  std::unique_ptr<unsigned char, BlockFree> block(reinterpret_cast<unsigned char*>(lParam));
  if (!TakesReplies()) return;
  if (m_replyLamp != nullptr) StepActivityLamp(*m_replyLamp);
  if (wParam == LINK_REPLY_FAILED) {
    block.reset();
    if (m_check != nullptr) {
      m_check->Abandon();
      m_check = nullptr;
    }
    OnLinkFailed();
    return;
  }
  if (!block) return;
  const ReplyFrame frame = ReplyFrame::FromBytes(block.get());
  if (m_check != nullptr && wParam == CMD_EE_READ && m_check->TakeAnswer(frame)) {
    if (m_check->Running()) return;
    BoardCheck& done = *m_check;
    m_check = nullptr;
    block.reset();
    const std::vector<uint8_t> differing = done.Differing();
    if (differing.empty())
      OnBoardConfirmed();
    else
      OnOtherBoard(differing);
    return;
  }
  auto outer = std::move(m_block);
  m_block = std::move(block);
  OnReply(wParam, frame);
  m_block = std::move(outer);  // frees this reply's block unless the dialog took it
}
