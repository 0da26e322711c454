/*
 * Loads the stored counter into an edit field and writes back what the operator typed. OnStore
 * checks the number, saves the text and only then closes the dialog; a refused number or a failed
 * save shows a message and leaves the dialog open for another try.
 */
#include "CSerialNumberDlg.h"

#include "LanguageText.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"

namespace {
constexpr const char* kSection = "INS_SN";
constexpr const char* kCounterKey = "s301";
}  // namespace

CSerialNumberDlg::CSerialNumberDlg(QWidget* parent) : plat::DialogBase(IDD_SERIAL_NUMBER, parent) {
  RegisterProductionResources();
}

bool CSerialNumberDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  m_result = -1;
  SetDlgItemText(IDC_SN_LABEL, LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_SN_OK, LanguageText(kSection, "s1", "", 255));
  m_font = production::DialogFont();
  for (int id : {IDC_SN_LABEL, IDC_SN_EDIT, IDC_SN_OK}) SetDlgItemFont(id, m_font);
  m_serialNumber = production::ReadLanguageInt(production::kCycleSection, kCounterKey);
  SetDlgItemText(IDC_SN_EDIT, QString::number(m_serialNumber));
  GotoDlgCtrl(IDC_SN_EDIT);
  // The focus was placed by hand just above; false keeps the framework from moving it.
  return false;
}

void CSerialNumberDlg::OnCommand(int id, int code) {
  if (id == IDC_SN_OK && code == plat::BN_CLICKED) OnStore();
}

void CSerialNumberDlg::OnStore() {
  const std::string text = GetDlgItemText(IDC_SN_EDIT).left(254).toStdString();
  // Only the leading number is checked: "12/A" counts as 12, yet is stored whole.
  const int value = production::LeadingInt(text);
  // The next board gets value + 1, which its serial-number word must hold.
  if (text.empty() || value <= 0 || value >= production::kMaxWordNumber) {
    production::ShowError(this, "s29");
    return;
  }
  // The text is kept as typed; readers take its leading number.
  plat::WriteFault why = plat::WriteFault::None;
  if (!production::WriteLanguageString(production::kCycleSection, kCounterKey, text, &why)) {
    production::ShowLotStateNotSaved(this, why);
    return;
  }
  // Changed only after the save succeeded, so the member never shows a number that was not stored.
  m_serialNumber = value;
  End(production::kDone);
}

void CSerialNumberDlg::OnCancel() { End(production::kClosed); }

void CSerialNumberDlg::End(int result) {
  m_result = result;
  EndDialog(m_result);
}
