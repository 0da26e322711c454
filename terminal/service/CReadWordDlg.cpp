/*
 * Reads one memory word of the board behind a small text box and returns its decoded value as the
 * result of DoModal. The caller sets m_wordNumber first; OnInitDialog sends the read, and OnReply
 * or OnLinkFailed ends the box. The key and close handlers do nothing, so the user can't end it
 * with a result of their own.
 */
#include "CReadWordDlg.h"

#include "LanguageText.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "LibraryLink.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "ui/Resources.h"

namespace {
constexpr size_t kTextSize = 200;
}

CReadWordDlg::CReadWordDlg(QWidget* parent) : CLinkDialog(IDD, parent) { RegisterTemplate(); }

CReadWordDlg::~CReadWordDlg() = default;

void CReadWordDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.titleBar = false;
  t.width = 168;
  t.height = 9;
  plat::DialogItem text;
  text.kind = plat::ItemClass::Static;
  text.id = IDC_TEXT;
  text.rect = QRect(0, 0, 168, 9);
  text.style = plat::SS_CENTER;
  t.items.push_back(text);
  plat::Resources::RegisterDialog(IDD, t);
}

void CReadWordDlg::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, IDC_TEXT, m_text); }

bool CReadWordDlg::OnInitDialog() {
  m_text = LanguageText("INVISIBILE", "s1", "", kTextSize);
  CLinkDialog::OnInitDialog();
  if (m_wordNumber < 0 || m_wordNumber > EE_LAST_WORD) {
    // Nothing to read: end at once rather than wait for an answer that never comes.
    EndDialog(static_cast<int>(LINK_REPLY_FAILED));
    return true;
  }
  EnsureLibraryLink();
  SendCommand(CMD_EE_READ, g_valueCodec.Encode16(static_cast<int16_t>(m_wordNumber)));
  return true;
}

void CReadWordDlg::OnLinkFailed() { EndDialog(static_cast<int>(LINK_REPLY_FAILED)); }

void CReadWordDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  // A reply is taken only if the low byte of CMD_EE_WRITE plus the word number matches its header;
  // with any other the box goes on waiting. The value is returned as unsigned 16 bits, so a
  // decoded -1 arrives as 65535 and the caller must convert it back where the sign matters.
  if (command == CMD_EE_READ && frame.Header() == ((CMD_EE_WRITE + m_wordNumber) & 0xFF))
    EndDialog(static_cast<uint16_t>(g_valueCodec.Decode16(frame.Coded())));
}

// The keys and the close box would end the box with results that read as sensor types.
void CReadWordDlg::OnOK() {}
void CReadWordDlg::OnCancel() {}
void CReadWordDlg::OnClose() {}

// Runs whichever way the box ended, so that no command of this dialog stays pending on the shared
// link.
void CReadWordDlg::OnDestroy() { g_deviceLink.CancelPending(); }
