/*
 * Puts the lot question to the user and turns the button pressed into the result of DoModal.
 * OnCommand and OnCancel both finish through End, which stores the result and closes the dialog.
 * The caller sets the message before DoModal, because OnInitDialog copies it into the control.
 */
#include "CLotStateDlg.h"

#include "CSerialNumberDlg.h"
#include "LanguageText.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"

namespace {
constexpr const char* kSection = "SCELTA_LOTTO";
}  // namespace

CLotStateDlg::CLotStateDlg(QWidget* parent) : plat::DialogBase(IDD_LOT_STATE, parent) {
  RegisterProductionResources();
}

bool CLotStateDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  m_result = -1;
  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_LOT_YES, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_LOT_NO, LanguageText(kSection, "s2", "", 255));
  SetDlgItemText(IDC_LOT_SERIAL, LanguageText(kSection, "s3", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, m_message);
  m_font = production::DialogFont();
  for (int id : {IDC_PROD_MESSAGE, IDC_LOT_YES, IDC_LOT_NO, IDC_LOT_SERIAL}) SetDlgItemFont(id, m_font);
  return true;
}

void CLotStateDlg::OnCommand(int id, int code) {
  if (code != plat::BN_CLICKED) return;
  switch (id) {
    case IDC_LOT_YES: End(production::kNewLot); break;
    case IDC_LOT_NO: End(production::kSameLot); break;
    // The serial-number dialog runs while this one stays open. Any result of it other than kDone
    // is passed on unchanged, so the caller must go on only with kNewLot or kSameLot, as
    // CProductionCycle::Run does.
    case IDC_LOT_SERIAL: {
      CSerialNumberDlg serial;
      const int result = serial.DoModal();
      // A changed counter continues the current lot.
      End(result == production::kDone ? production::kSameLot : result);
      break;
    }
    default: break;
  }
}

void CLotStateDlg::OnCancel() { End(production::kClosed); }

void CLotStateDlg::End(int result) {
  m_result = result;
  EndDialog(m_result);
}
