/*
 * Builds a small password prompt in code and decides whether an entry is accepted. The constructor
 * registers the template under the dialog's id, OnInitDialog puts the translated texts over it,
 * and OnOK judges the entry against a value read afresh at each press. A refused entry brings a
 * message and leaves the dialog open for another try.
 */
#include "CPasswordDlg.h"

#include "LanguageText.h"
#include "MasterPasswordCheck.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

using plat::TemplateItem;

namespace {

constexpr size_t kTextSize = 200;

QString Text(const char* key) { return LanguageText("PASSWORD", key, CPasswordDlg::kNotConfigured, kTextSize); }
QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kTextSize); }

}  // namespace

CPasswordDlg::CPasswordDlg(QWidget* parent) : plat::DialogBase(IDD, parent) { RegisterTemplate(); }

void CPasswordDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Password");
  t.width = 160;
  t.height = 62;
  t.items.push_back(TemplateItem(plat::ItemClass::Edit, IDC_PASSWORD, QRect(10, 10, 140, 14),
                                 plat::WS_TABSTOP | plat::ES_PASSWORD));
  t.items.push_back(TemplateItem(plat::ItemClass::PushButton, plat::IDOK, QRect(10, 36, 64, 16),
                                 plat::WS_TABSTOP | plat::BS_DEFPUSHBUTTON));
  t.items.push_back(
      TemplateItem(plat::ItemClass::PushButton, plat::IDCANCEL, QRect(86, 36, 64, 16), plat::WS_TABSTOP));
  plat::Resources::RegisterDialog(IDD, t);
}

bool CPasswordDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  SetWindowText(Text("s1"));
  SetDlgItemText(plat::IDOK, Text("s2"));
  SetDlgItemText(plat::IDCANCEL, Text("s3"));
  GotoDlgCtrl(IDC_PASSWORD);
  // As in MFC, false says the focus is already placed; true would let the dialog choose the first
  // control itself.
  return false;
}

void CPasswordDlg::OnOK() {
  m_password = GetDlgItemText(IDC_PASSWORD);
  // A missing key comes back as kNotConfigured, so it and a key holding that very text are treated
  // alike.
  const std::string configured =
      plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_GEN", kNotConfigured, kTextSize, g_configFile);
  // An empty value configures no password either: it would let an empty entry through.
  if (configured == kNotConfigured || configured.empty()) {
    // Returning here comes before the master password test, so without a configured password that
    // one is refused too.
    MessageBox(ErrorText("s34"), ErrorText("s16"), plat::MB_ICONEXCLAMATION);
    return;
  }
  const std::string entry = m_password.toStdString();
  if (IsMasterPassword(entry) || entry == configured) {
    EndDialog(1);
    return;
  }
  MessageBox(ErrorText("s35"), ErrorText("s16"), plat::MB_ICONEXCLAMATION);
}

void CPasswordDlg::OnCancel() { EndDialog(0); }
