/*
 * Reads four KTY defaults, two temperatures and two counts, from the configuration file, codes
 * them as 16-bit words and stores them in the board one at a time. LoadDefaults checks all four
 * before anything is sent, and in a production cycle the board is confirmed first. WriteWord and
 * OnReply then form a chain: each write reply sends the next word, and the fourth ends the dialog.
 * m_chainStep, the word awaiting its answer, ties replies, link failures and the report of an
 * unfinished write together.
 */
#include "CSendKtyDlg.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <QStringList>
#include <optional>

#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "OtherBoardNotice.h"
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
// 2^40 is about 1.1e12: ten times that still fits a long long easily, yet no 16-bit word can hold
// it.
constexpr long long kTooLarge = 1LL << 40;

// A default as a whole number; false when the key is missing or holds no number.
bool ReadDefault(const char* key, long long& value) {
  const std::string text = plat::GetPrivateProfileString("VALORI_DEFAULT", key, "", 200, g_configFile);
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // look huge.
  errno = 0;
  char* end = nullptr;
  // Parsing stops at the first character that is not a digit: "12.5" gives 12, while "abc" leaves
  // end at the start and counts as missing.
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  // A huge number stays beyond every word, and its tenths cannot overflow.
  value = (errno == ERANGE || v > kTooLarge || v < -kTooLarge) ? (v < 0 ? -kTooLarge : kTooLarge) : v;
  return true;
}

}  // namespace

CSendKtyDlg::CSendKtyDlg(QWidget* parent) : CLinkDialog(IDD_SEND_KTY, parent) {
  SetWaysOut({.cancelButton = IDC_PROD_CANCEL, .cancelled = production::kClosed, .closed = production::kFailed});
  RegisterProductionResources();
}

CSendKtyDlg::~CSendKtyDlg() = default;

bool CSendKtyDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  // -1 means no word has been sent: until the chain starts, replies are ignored and a link failure
  // cuts no write.
  m_chainStep = -1;
  m_chainCut = false;
  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_PROD_CANCEL, LanguageText(kSection, "s2", "", 255));
  m_font = production::DialogFont();
  SetDlgItemFont(IDC_PROD_MESSAGE, m_font);
  SetDlgItemFont(IDC_PROD_CANCEL, m_font);
  m_progressPos = m_progressLow;
  Progress(IDC_KTY_PROGRESS).SetRange(m_progressLow, m_progressHigh);
  Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos);

  if (!LoadDefaults()) {
    End(production::kFailed);
    return true;
  }
  EnsureLibraryLink();
  m_words.Clear();
  for (const auto& [word, coded] : {std::pair{EE_CAL_22, m_coded22}, std::pair{EE_CAL_24, m_coded24},
                                    std::pair{EE_CAL_14, m_coded14}, std::pair{EE_CAL_16, m_coded16}})
    m_words.AddCoded(word, coded);
  if (m_cycleBoard != nullptr) {
    // The board on the port must be the one the cycle started on.
    ConfirmBoard(*m_cycleBoard, &m_words);
    // The first write now waits for OnBoardConfirmed; sending it here would reach a board not yet
    // confirmed.
    return true;
  }
  WriteWord(EE_CAL_22);
  return true;
}

void CSendKtyDlg::OnBoardConfirmed() { WriteWord(EE_CAL_22); }

void CSendKtyDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  production::TellOtherBoardInCycle(this, "s30");
  End(production::kFailed);
}

bool CSendKtyDlg::LoadDefaults() {
  struct Default {
    const char* key;
    long long* value;
  };
  const Default defaults[] = {{"KTY_DEFAULT_TEMP_LOW", &m_tempLow},
                              {"KTY_DEFAULT_TEMP_HIGH", &m_tempHigh},
                              {"KTY_DEFAULT_CONT_LOW", &m_countLow},
                              {"KTY_DEFAULT_CONT_HIGH", &m_countHigh}};
  // Missing keys are collected so that one refusal names them all.
  QStringList missing;
  for (const Default& d : defaults)
    if (!ReadDefault(d.key, *d.value)) missing << QLatin1String(d.key);
  if (!missing.isEmpty()) {
    production::ShowRefusal(this, "s6", missing.join(QStringLiteral(", ")));
    return false;
  }
  // Temperatures travel in tenths of a degree; counts as they are, never below 0.
  const auto temp = [](long long degrees) { return g_valueCodec.TryEncode16(degrees * 10); };
  const auto count = [](long long n) { return n < 0 ? std::nullopt : g_valueCodec.TryEncode16(n); };
  // 25 degrees is coded from 250, and a count of -1 gives no code. An empty result refuses the key
  // it belongs to.
  const struct {
    const char* key;
    std::optional<uint16_t> coded;
    uint16_t* into;
  } checked[] = {{"KTY_DEFAULT_TEMP_LOW", temp(m_tempLow), &m_coded22},
                 {"KTY_DEFAULT_TEMP_HIGH", temp(m_tempHigh), &m_coded24},
                 {"KTY_DEFAULT_CONT_LOW", count(m_countLow), &m_coded14},
                 {"KTY_DEFAULT_CONT_HIGH", count(m_countHigh), &m_coded16}};
  for (const auto& c : checked) {
    if (!c.coded) {
      production::ShowRefusal(this, "s7", QLatin1String(c.key));
      return false;
    }
    *c.into = *c.coded;
  }
  // Two equal counts would give the KTY line no span.
  if (m_countLow == m_countHigh) {
    production::ShowRefusal(this, "s28", QString::number(m_countLow));
    return false;
  }
  return true;
}

void CSendKtyDlg::WriteWord(int word) {
  // Set before sending, so that the reply or a failure finds the word it concerns.
  m_chainStep = word;
  uint16_t coded = 0;
  switch (word) {
    case EE_CAL_22: coded = m_coded22; break;
    case EE_CAL_24: coded = m_coded24; break;
    case EE_CAL_14: coded = m_coded14; break;
    default: coded = m_coded16; break;
  }
  SendCommand(CMD_EE_WRITE, coded, static_cast<uint8_t>(word));
}

void CSendKtyDlg::OnLinkFailed() {
  // Only a failure after the first write cuts the chain; one during the board's confirmation finds
  // -1 here.
  m_chainCut = m_chainStep >= 0;
  production::ShowLinkFailure(this, m_chainCut);
  End(production::kFailed);
}

std::optional<UnfinishedWrite> CSendKtyDlg::WriteOnTheWire() const {
  // Nothing is unfinished before the first write or once the dialog has ended.
  if (m_chainStep < 0 || Ended()) return std::nullopt;
  return calib::NamedWrite(m_words.UnfinishedFrom(static_cast<uint8_t>(m_chainStep), m_chainCut),
                           LanguageText("CONTROLLO_SCRITTURA", "s52", "", 255));
}

void CSendKtyDlg::OnReply(plat::WPARAM wParam, const ReplyFrame&) {
  if (wParam != CMD_EE_WRITE) return;
  switch (m_chainStep) {
    case EE_CAL_22:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 1);
      WriteWord(EE_CAL_24);
      break;
    case EE_CAL_24:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 2);
      WriteWord(EE_CAL_14);
      break;
    case EE_CAL_14:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = 3);
      WriteWord(EE_CAL_16);
      break;
    case EE_CAL_16:
      Progress(IDC_KTY_PROGRESS).SetPos(m_progressPos = m_progressHigh);
      EnableWindow(IDC_PROD_CANCEL, false);
      // The cycle's knowledge of its board changes only after the fourth reply; a chain broken
      // earlier records none of the words here.
      if (m_cycleBoard != nullptr) m_cycleBoard->RecordWrites(m_words);
      End(production::kDone);
      break;
    default: break;  // no write awaited
  }
}

