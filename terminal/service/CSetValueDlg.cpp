#include "CSetValueDlg.h"

#include <QStringList>
#include <algorithm>

#include "CCommandButton.h"
#include "CWriteBatch.h"
#include "LanguageText.h"
#include "OtherBoardNotice.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "ProductionSupport.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "ui/Resources.h"

using plat::ActiveXItem;
using plat::TemplateItem;

namespace {

constexpr size_t kMessageSize = 200;

}  // namespace

CSetValueDlg::CSetValueDlg(QWidget* parent) : CLinkDialog(IDD, parent) { RegisterTemplate(); }

CSetValueDlg::~CSetValueDlg() = default;

void CSetValueDlg::RegisterTemplate() {
  using plat::ItemClass;
  const char* label = CLabelControl::kClsid;
  const char* button = CCommandButton::kClsid;
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Impostazione Valore");
  t.width = 117;
  t.height = 188;
  t.items.push_back(ActiveXItem(label, IDC_ADDRESS_LABEL, QRect(8, 8, 101, 12)));
  t.items.push_back(
      TemplateItem(ItemClass::Edit, IDC_ADDRESS, QRect(8, 22, 101, 16), plat::WS_TABSTOP | plat::WS_BORDER));
  t.items.push_back(ActiveXItem(label, IDC_CURRENT_LABEL, QRect(8, 46, 101, 12)));
  t.items.push_back(ActiveXItem(label, IDC_CURRENT, QRect(8, 60, 101, 16)));
  t.items.push_back(ActiveXItem(label, IDC_NEW_LABEL, QRect(8, 84, 101, 12)));
  t.items.push_back(
      TemplateItem(ItemClass::Edit, IDC_NEW, QRect(8, 98, 101, 16), plat::WS_TABSTOP | plat::WS_BORDER));
  t.items.push_back(ActiveXItem(button, IDC_WRITE, QRect(8, 130, 101, 20)));
  t.items.push_back(ActiveXItem(button, IDC_EXIT, QRect(8, 158, 101, 20)));
  plat::Resources::RegisterDialog(IDD, t);
}

void CSetValueDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_NEW, m_newValue);
  plat::DDV_MinMaxInt(dx, m_newValue, 0, EE_WORD_MASK);
  plat::DDX_Text(dx, IDC_ADDRESS, m_address);
  plat::DDV_MinMaxInt(dx, m_address, 0, kLastWord);
}

bool CSetValueDlg::OnInitDialog() {
  m_address = 0;
  m_readsOutstanding = 0;
  m_unacknowledged.clear();
  m_writesCut = false;
  // Filling the address field reports a change: no read before the link is opened below, which
  // may empty the queue and would leave such a read counted but never answered.
  m_reading = false;
  CLinkDialog::OnInitDialog();
  m_current.Attach(GetControl(IDC_CURRENT));
  m_current.SetCaption(QString());
  struct Caption {
    int id;
    const char* text;
  };
  for (const Caption& c : {Caption{IDC_ADDRESS_LABEL, "INDIRIZZO"}, Caption{IDC_CURRENT_LABEL, "VALORE ATTUALE"},
                           Caption{IDC_NEW_LABEL, "NUOVO VALORE"}, Caption{IDC_WRITE, "Scarica Valore"},
                           Caption{IDC_EXIT, "Esci"}}) {
    CLabelControl any;
    any.Attach(GetControl(c.id));
    any.SetCaption(QString::fromUtf8(c.text));
    any.Detach();
  }
  UpdateData(true);
  EnsureLibraryLink();
  m_reading = true;
  ReadAddress();
  return true;
}

void CSetValueDlg::ReadAddress() {
  // An odd number names no word: the board would turn the frame away.
  if (!m_reading || m_address < 0 || m_address > kLastWord || !IsMemoryWord(static_cast<unsigned>(m_address))) return;
  ++m_readsOutstanding;
  SendCommand(CMD_EE_READ, g_valueCodec.Encode16(static_cast<int16_t>(m_address)));
}

void CSetValueDlg::OnCommand(int id, int code) {
  CLinkDialog::OnCommand(id, code);
  if (id != IDC_ADDRESS || code != plat::EN_CHANGE) return;
  if (GetDlgItemText(IDC_ADDRESS).isEmpty()) {
    m_current.SetCaption(QString());
    return;
  }
  if (UpdateData(true)) ReadAddress();
}

void CSetValueDlg::OnClick(int id) {
  if (id == IDC_WRITE) {
    OnWrite();
  } else if (id == IDC_EXIT) {
    OnExit();
  }
}

void CSetValueDlg::OnWrite() {
  // A field the framework refused keeps its old value: writing that would store what the user no
  // longer means, so nothing is sent until both fields pass.
  if (!UpdateData(true)) return;
  // The value is the word's 14-bit pattern as typed; the address must name a word.
  const std::optional<uint16_t> coded = CWriteBatch::RawCoded(m_newValue);
  if (!coded) return;
  if (m_address < 0 || m_address > kLastWord || !IsMemoryWord(static_cast<unsigned>(m_address))) {
    production::ShowRefusal(this, "s14", QString::number(m_address));
    return;
  }
  m_unacknowledged.push_back({static_cast<uint8_t>(m_address), *coded});
  SendCommand(CMD_EE_WRITE, *coded, static_cast<uint8_t>(m_address));
}

std::optional<UnfinishedWrite> CSetValueDlg::WriteOnTheWire() const {
  return production::TypedWordsOnTheWire(m_unacknowledged, m_writesCut, [](const UnfinishedWrite::Word& w) {
    return production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s72", "", kMessageSize),
                                {QString::number(w.word), QString::number((w.coded >> 8) * 128 + (w.coded & 0x7F))});
  });
}

void CSetValueDlg::OnExit() {
  FinishWriteOnTheWire(Closing::ByUser);
  BeginWaitCursor();
  g_deviceLink.CancelPending();
  m_readsOutstanding = 0;
  EndDialog(1);
  EndWaitCursor();
}

void CSetValueDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  if (command == CMD_EE_WRITE) {
    const uint8_t word = WordOfReply(frame);
    const auto it = std::find_if(m_unacknowledged.begin(), m_unacknowledged.end(),
                                 [word](const UnfinishedWrite::Word& w) { return w.word == word; });
    if (it != m_unacknowledged.end()) m_unacknowledged.erase(it);
    return;
  }
  if (command != CMD_EE_READ) return;
  if (m_readsOutstanding > 0) --m_readsOutstanding;
  if (GetDlgItemText(IDC_ADDRESS).isEmpty()) {
    m_current.SetCaption(QString());
  } else if (frame.Header() == ((CMD_EE_WRITE + m_address) & 0xFF)) {
    m_current.SetCaption(QString::number(g_valueCodec.Decode16(frame.Coded())));
    if (m_readsOutstanding == 0) ReadAddress();
  }
}

void CSetValueDlg::OnLinkFailed() {
  g_deviceLink.CancelPending();
  m_readsOutstanding = 0;
  // A write not acknowledged yet goes no further.
  m_writesCut = !m_unacknowledged.empty();
  const int answer = MessageBox(LanguageText("ERRORI", "s13", "", kMessageSize), QString(),
                                plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
  if (answer == plat::IDRETRY) {
    // What such a write left shows in the word read again.
    m_unacknowledged.clear();
    m_writesCut = false;
    // The adapter may have been pulled and put back: a port that hung up opens again first.
    ReopenLibraryLinkForRetry();
    ReadAddress();
  } else {
    EndDialog(0);
  }
}

void CSetValueDlg::OnDestroy() {
  // Enter and Esc end the dialog too: the refresh read goes with it.
  m_reading = false;
  g_deviceLink.CancelPending();
  m_readsOutstanding = 0;
  m_current.Detach();
}
