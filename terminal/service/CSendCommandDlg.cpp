#include "CSendCommandDlg.h"

#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "OtherBoardNotice.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

namespace {
constexpr const char* kSection = "INVIA_COMANDO";
}  // namespace

CSendCommandDlg::CSendCommandDlg(QWidget* parent) : CLinkDialog(IDD_SEND_COMMAND, parent) {
  SetWaysOut({.cancelButton = IDC_PROD_CANCEL, .cancelled = production::kClosed});
  RegisterProductionResources();
}

CSendCommandDlg::~CSendCommandDlg() = default;

bool CSendCommandDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_PROD_CANCEL, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, m_message.isEmpty() ? LanguageText(kSection, "s2", "", 255) : m_message);
  m_font = production::DialogFont();
  SetDlgItemFont(IDC_PROD_MESSAGE, m_font);
  SetDlgItemFont(IDC_PROD_CANCEL, m_font);
  m_progressPos = m_progressLow + 1;
  Progress(IDC_PROD_PROGRESS).SetRange(m_progressLow, m_progressHigh);
  Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos);
  m_sent = false;
  m_otherBoard = false;
  m_failed = false;

  if (m_command == CMD_EE_WRITE || m_command == CMD_EE_READ) {
    if (m_command == CMD_EE_WRITE && !CValueCodec::Fits16(m_value)) {
      production::ShowRefusal(this, "s12", QString::number(m_value));
      End(production::kFailed);
      return true;
    }
    // The word written, or the word a read asks for, must be one of the board's.
    const int word = m_command == CMD_EE_WRITE ? m_wordNumber : m_value;
    if (word < 0 || !IsMemoryWord(static_cast<unsigned>(word))) {
      production::ShowRefusal(this, "s14", QString::number(word));
      End(production::kFailed);
      return true;
    }
    EnsureLibraryLink();
    m_write.Clear();
    if (m_cycleBoard != nullptr) {
      // The board on the port must be the one the cycle started on: a write goes to no other, and
      // no other board's answer to a read is taken for the cycle's board's.
      if (m_command == CMD_EE_WRITE) m_write.Add(m_wordNumber, m_value);
      else if (m_mayHold) m_write.Add(static_cast<uint8_t>(m_value), *m_mayHold);
      ConfirmBoard(*m_cycleBoard, &m_write);
      return true;
    }
    Send();
  }
  // Any other command: nothing is sent; the dialog waits for the user.
  return true;
}

void CSendCommandDlg::Send() {
  const uint16_t value = m_command == CMD_EE_WRITE ? g_valueCodec.Encode16(m_value) : static_cast<uint16_t>(m_value);
  m_sent = true;
  SendCommand(m_command, value, m_wordNumber);
}

void CSendCommandDlg::OnBoardConfirmed() { Send(); }

void CSendCommandDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  m_otherBoard = true;
  // A write names the step that wrote nothing; what another board's read means is the caller's
  // to say.
  if (m_command == CMD_EE_WRITE) production::TellOtherBoardInCycle(this, m_stepKey);
  End(production::kFailed);
}

void CSendCommandDlg::OnLinkFailed() {
  m_failed = true;
  if (m_showLinkFailure) production::ShowError(this, "s13");
  End(production::kFailed);
}

std::optional<UnfinishedWrite> CSendCommandDlg::WriteOnTheWire() const {
  if (m_command != CMD_EE_WRITE || !m_sent || Ended()) return std::nullopt;
  UnfinishedWrite write;
  write.toGo.push_back({m_wordNumber, g_valueCodec.Encode16(m_value)});
  write.queued = m_failed ? 0 : 1;
  write.cut = m_failed;
  return calib::NamedWrite(write, production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s72", "", 255),
                                                       {QString::number(m_wordNumber), QString::number(m_value)}));
}

void CSendCommandDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  // Only the answer to the command sent counts: a reply that a command queued before this
  // dialog left for this window is no acknowledgement of it.
  if (!IsAnswer(wParam, frame)) return;
  m_progressPos = m_progressHigh;
  Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos);
  if (m_keepReply == 1) m_keptReply = TakeReplyBlock();
  if (m_cycleBoard != nullptr && m_command == CMD_EE_WRITE) m_cycleBoard->RecordWrites(m_write);
  End(production::kDone);
}

bool CSendCommandDlg::IsAnswer(plat::WPARAM wParam, const ReplyFrame& frame) const {
  if (static_cast<int>(wParam) != m_command) return false;
  // A word's reply carries 0xC1 plus the word: the word written, or for a read the word asked.
  const int word = m_command == CMD_EE_WRITE ? m_wordNumber : m_value;
  return frame.Header() == CMD_EE_WRITE + word;
}

