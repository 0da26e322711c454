#include "CSendKtyDlg.h"

#include <cstdlib>

#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

namespace {

constexpr const char* kSection = "INVIA_TAR_KTY";

int ReadDefault(const char* key) {
  return production::LeadingInt(plat::GetPrivateProfileString("VALORI_DEFAULT", key, "", 200, g_configFile));
}

}  // namespace

CSendKtyDlg::CSendKtyDlg(QWidget* parent) : plat::DialogBase(IDD_SEND_KTY, parent) { RegisterProductionResources(); }

CSendKtyDlg::~CSendKtyDlg() = default;

bool CSendKtyDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  m_result = -1;
  m_ended = false;
  m_chainStep = -1;
  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_PROD_CANCEL, LanguageText(kSection, "s2", "", 255));
  m_font = production::DialogFont();
  SetDlgItemFont(IDC_PROD_MESSAGE, m_font);
  SetDlgItemFont(IDC_PROD_CANCEL, m_font);
  m_progressPos = m_progressLow;
  Progress(IDC_KTY_PROGRESS).SetRange(m_progressLow, m_progressHigh);
  Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos);

  m_tempHigh = ReadDefault("KTY_DEFAULT_TEMP_HIGH");
  m_tempLow = ReadDefault("KTY_DEFAULT_TEMP_LOW");
  m_countHigh = ReadDefault("KTY_DEFAULT_CONT_HIGH");
  m_countLow = ReadDefault("KTY_DEFAULT_CONT_LOW");

  production::EnsureLink();
  // Temperatures travel in tenths of a degree.
  WriteWord(EE_CAL_22, m_tempLow * 10);
  return true;
}

void CSendKtyDlg::WriteWord(int word, int value) {
  m_chainStep = word;
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_EE_WRITE, Handle(), g_valueCodec.Encode16(static_cast<int16_t>(value)),
                           static_cast<uint8_t>(word));
  g_serialLink.InsOFF();
}

void CSendKtyDlg::OnMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (message != WM_LINK_REPLY) return;
  auto* block = reinterpret_cast<unsigned char*>(lParam);
  std::free(block);
  if (m_ended) return;
  if (wParam == LINK_REPLY_FAILED) {
    production::ShowError(this, "s13");
    End(production::kFailed);
    return;
  }
  if (wParam != CMD_EE_WRITE) return;
  switch (m_chainStep) {
    case EE_CAL_22:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 1);
      WriteWord(EE_CAL_24, m_tempHigh * 10);
      break;
    case EE_CAL_24:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 2);
      WriteWord(EE_CAL_14, m_countLow);
      break;
    case EE_CAL_14:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 3);
      WriteWord(EE_CAL_16, m_countHigh);
      break;
    case EE_CAL_16:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = m_progressHigh);
      EnableWindow(IDC_PROD_CANCEL, false);
      End(production::kDone);
      break;
    default: break;  // no write awaited
  }
}

void CSendKtyDlg::OnCommand(int id, int code) {
  if (id == IDC_PROD_CANCEL && code == plat::BN_CLICKED) OnCancel();
}

void CSendKtyDlg::OnCancel() { End(production::kClosed); }

void CSendKtyDlg::OnClose() { End(m_result); }

void CSendKtyDlg::End(int result) {
  if (m_ended) return;
  m_ended = true;
  m_result = result;
  g_deviceLink.CancelPending();
  EndDialog(m_result);
}
