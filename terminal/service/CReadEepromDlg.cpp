/*
 * Reads the board's memory word by word, then checks the calibration checksum over what it read.
 * OnInitDialog sends the first read; after that each accepted reply stores its word and sends the
 * next read, with m_word holding the address awaited. After the last word OnReply compares the
 * sums and ends the dialog. The caller sets m_sensorType before DoModal, since it selects the
 * checksum rule.
 */
#include "CReadEepromDlg.h"

#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/MemoryMap.h"

namespace {
constexpr const char* kSection = "READ_EEPROM";
}  // namespace

CReadEepromDlg::CReadEepromDlg(QWidget* parent) : CLinkDialog(IDD_READ_EEPROM, parent) {
  SetWaysOut({.cancelButton = IDC_PROD_CANCEL, .cancelled = production::kClosed});
  RegisterProductionResources();
}

CReadEepromDlg::~CReadEepromDlg() = default;

bool CReadEepromDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_storedChecksum = 0;
  m_words.fill(0);
  SetDlgItemText(IDC_PROD_CANCEL, LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, m_message.isEmpty() ? LanguageText(kSection, "s1", "", 255) : m_message);
  m_font = production::DialogFont();
  SetDlgItemFont(IDC_PROD_MESSAGE, m_font);
  SetDlgItemFont(IDC_PROD_CANCEL, m_font);
  m_progressPos = m_progressLow;
  Progress(IDC_PROD_PROGRESS).SetRange(m_progressLow, m_progressHigh);
  Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos);
  EnsureLibraryLink();
  m_command = CMD_EE_READ;
  m_word = 0;
  ReadNextWord();
  return true;
}

void CReadEepromDlg::ReadNextWord() {
  SendCommand(CMD_EE_READ, m_word);
}

void CReadEepromDlg::OnLinkFailed() {
  production::ShowError(this, "s13");
  End(production::kFailed);
}

void CReadEepromDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  // After the last word m_word stands past EE_LAST_WORD, so a late reply stops here instead of
  // being stored beyond the end of m_words.
  if (wParam != CMD_EE_READ || m_word > EE_LAST_WORD) return;
  const uint16_t v = frame.Raw();  // the word's 14-bit value
  // Addresses go up in steps of two, so word 36 lands in entry 18.
  m_words[m_word / 2] = v;
  if (m_word == EE_CHECKSUM_CAL) m_storedChecksum = v;
  Progress(IDC_PROD_PROGRESS).SetPos(++m_progressPos);
  m_word = static_cast<uint8_t>(m_word + 2);
  if (m_word <= EE_LAST_WORD) {
    ReadNextWord();
    return;
  }
  // The stored checksum came back as a 14-bit value, so the computed sum is cut to the same width;
  // without the mask a larger sum could not match.
  const uint16_t sum = ChecksumCal(m_words, m_sensorType) & EE_WORD_MASK;
  Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos = m_progressHigh);
  if (sum == m_storedChecksum) {
    End(production::kDone);
  } else {
    production::ShowError(this, "s30", 256);
    End(kChecksumMismatch);
  }
}

