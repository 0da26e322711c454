/*
 * Checks a board against the current lot's preset, then copies the preset into it one word at a
 * time. OnInitDialog loads the preset and asks for the board's kind and, where needed, its
 * identity; OnReply takes the answers and OfferAccept opens the way once both are in. Accepting
 * validates the values and confirms the board, and only that confirmation starts the chain, in
 * which each acknowledged write releases the next word. m_chainStep ties this together: -1 while
 * no chain runs, otherwise the word awaiting its acknowledgement.
 */
#include "CShowSettingsDlg.h"

#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReadBatches.h"

namespace {

constexpr const char* kSection = "VIS_IMPOSTAZIONI";
constexpr const char* kCycleSection = "INIT_CICLO_TARATURA";
const std::vector<uint8_t> kIdentity(BoardCheck::kIdentityWords.begin(), BoardCheck::kIdentityWords.end());

// The text of a two-valued setting; other values show none.
QString Choice(int value, const char* keyFor0, const char* keyFor1) {
  // The presets left at -1 by LoadPresets show as blank here rather than as a wrong choice.
  if (value == 0) return LanguageText(kSection, keyFor0, "", 255);
  if (value == 1) return LanguageText(kSection, keyFor1, "", 255);
  return QString();
}

}  // namespace

CShowSettingsDlg::CShowSettingsDlg(QWidget* parent) : CLinkDialog(IDD_SHOW_SETTINGS, parent) {
  SetWaysOut({.cancelButton = IDC_SHOW_STOP, .cancelled = production::kClosed, .closed = production::kFailed});
  RegisterProductionResources();
}

CShowSettingsDlg::~CShowSettingsDlg() = default;

bool CShowSettingsDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_identified = false;
  m_kindAccepted = false;
  m_boardKind = m_chainStep = -1;
  m_chainCut = false;

  SetWindowText(LanguageText(kSection, "s0", "", 255));
  const struct {
    int id;
    const char* key;
  } texts[] = {{IDC_SHOW_MIN_LABEL, "s1"},    {IDC_SHOW_MAX_LABEL, "s2"},       {IDC_SHOW_ACTION_LABEL, "s3"},
               {IDC_SHOW_SENSOR_LABEL, "s4"}, {IDC_SHOW_OUTPUT_LABEL, "s5"},    {IDC_SHOW_LOT_LABEL, "s6"},
               {IDC_SHOW_EMERGENCY_LABEL, "s15"}, {IDC_SHOW_ACCEPT, "s7"},      {IDC_SHOW_STOP, "s8"}};
  for (const auto& t : texts) SetDlgItemText(t.id, LanguageText(kSection, t.key, "", 255));
  m_font = production::DialogFont();
  for (int id : {IDC_SHOW_MIN_LABEL, IDC_SHOW_MIN, IDC_SHOW_MAX_LABEL, IDC_SHOW_MAX, IDC_SHOW_ACTION_LABEL,
                 IDC_SHOW_ACTION, IDC_SHOW_SENSOR_LABEL, IDC_SHOW_SENSOR, IDC_SHOW_OUTPUT_LABEL, IDC_SHOW_OUTPUT,
                 IDC_SHOW_LOT_LABEL, IDC_SHOW_LOT, IDC_SHOW_EMERGENCY_LABEL, IDC_SHOW_EMERGENCY, IDC_SHOW_ACCEPT,
                 IDC_SHOW_STOP}) {
    SetDlgItemFont(id, m_font);
  }
  LoadPresets();
  EnableWindow(IDC_SHOW_ACCEPT, false);
  EnableWindow(IDC_SHOW_STOP, false);

  EnsureLibraryLink();
  m_ownBoard.Clear();
  // The board is read with its kind: the chain goes only into the board read here.
  std::vector<LinkRequest> requests{{CMD_IDENTIFY, 0}};
  // Board() may be the cycle's record, which is not cleared here, so identity words it already
  // holds are not read again. The dialog's own record has just been emptied and needs the read.
  if (!Board().RecordedAll(kIdentity))
    requests.insert(requests.end(), ReadBatches::Identity().begin(), ReadBatches::Identity().end());
  SendRequests(requests);
  return true;
}

void CShowSettingsDlg::OfferAccept() {
  // The kind and the identity arrive in separate replies, so both branches of OnReply call this
  // and the later one passes. While Accept is on, further replies do not move the focus again.
  if (!m_kindAccepted || !Board().RecordedAll(kIdentity) || IsWindowEnabled(IDC_SHOW_ACCEPT)) return;
  EnableWindow(IDC_SHOW_ACCEPT, true);
  EnableWindow(IDC_SHOW_STOP, true);
  GotoDlgCtrl(IDC_SHOW_ACCEPT);
}

void CShowSettingsDlg::LoadPresets() {
  m_lot = production::ReadLanguageInt(kCycleSection, "s300");
  m_sensorType = production::ReadLanguageInt(kCycleSection, "s302");
  m_action = m_lowerThreshold = m_upperThreshold = m_outputType = m_emergencyAction = -1;
  // Any other sensor type leaves the five values at -1, and OnReply then refuses every board,
  // because a board stands for 0 or 1.
  if (m_sensorType != 0 && m_sensorType != 1) return;
  // Type 0 takes its values from s100 to s104 and type 1 from s200 to s204; the lower threshold of
  // type 1, for example, is s201.
  const bool resistive = m_sensorType == 0;
  m_action = production::ReadLanguageInt(kCycleSection, resistive ? "s100" : "s200");
  m_lowerThreshold = production::ReadLanguageInt(kCycleSection, resistive ? "s101" : "s201");
  m_upperThreshold = production::ReadLanguageInt(kCycleSection, resistive ? "s102" : "s202");
  m_outputType = production::ReadLanguageInt(kCycleSection, resistive ? "s103" : "s203");
  m_emergencyAction = production::ReadLanguageInt(kCycleSection, resistive ? "s104" : "s204");
}

void CShowSettingsDlg::ShowPresets() {
  SetDlgItemText(IDC_SHOW_MIN, QString::number(m_lowerThreshold));
  SetDlgItemText(IDC_SHOW_MAX, QString::number(m_upperThreshold));
  SetDlgItemText(IDC_SHOW_LOT, QString::number(m_lot));
  SetDlgItemText(IDC_SHOW_ACTION, Choice(m_action, "s13", "s14"));
  SetDlgItemText(IDC_SHOW_SENSOR, Choice(m_sensorType, "s9", "s10"));
  SetDlgItemText(IDC_SHOW_OUTPUT, Choice(m_outputType, "s11", "s12"));
  SetDlgItemText(IDC_SHOW_EMERGENCY, Choice(m_emergencyAction, "s16", "s17"));
}

void CShowSettingsDlg::OnLinkFailed() {
  // A failure while the board is still being confirmed finds m_chainStep at -1 and is no cut: no
  // preset word has gone out yet.
  m_chainCut = m_chainStep >= 0;
  production::ShowLinkFailure(this, m_chainCut);
  End(production::kFailed);
}

void CShowSettingsDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  if (wParam == CMD_IDENTIFY && !m_identified) {
    const int kind = frame.bytes[2];
    m_identified = true;
    // Stays -1 for an unknown kind. The test below checks for that separately, since -1 would
    // otherwise match a sensor type of -1.
    int standsFor = -1;
    if (kind == BOARD_KIND_RESISTIVE) {
      m_boardKind = kind;
      standsFor = 0;
    } else if (kind == BOARD_KIND_THERMOCOUPLE) {
      m_boardKind = kind;
      standsFor = 1;
    }
    // A lot without a preset of its own (no lot started yet) accepts no board.
    if (standsFor < 0 || standsFor != m_sensorType) {
      production::ShowError(this, "s22");
      End(production::kFailed);
      return;
    }
    m_kindAccepted = true;
    ShowPresets();
    OfferAccept();
    return;
  }
  if (wParam == CMD_EE_READ && m_chainStep < 0) {
    calib::RecordFirst(Board(), frame, kIdentity);
    OfferAccept();
    return;
  }
  if (wParam != CMD_EE_WRITE || m_chainStep < 0) return;
  uint8_t next = 0;
  bool isLast = false;
  // Next is given the word just acknowledged, so there is never more than one preset word on the
  // wire.
  if (m_chain.Next(m_chainStep, next, isLast)) {
    WriteWord(next);
  } else if (isLast) {
    // Cleared before End so that WriteOnTheWire reports nothing unfinished. The record takes the
    // new values only here, after the last acknowledgement.
    m_chainStep = -1;
    Board().RecordWrites(m_chainWords);
    End(production::kDone);
  }
}

void CShowSettingsDlg::OnAccept() {
  if (m_chainStep >= 0) return;
  if (m_presetWritten) {
    // The cycle start of this same run has just written this preset into the board at hand.
    End(production::kDone);
    return;
  }
  PresetValues values;
  values.lowerThreshold = m_lowerThreshold;
  values.upperThreshold = m_upperThreshold;
  values.action = m_action;
  values.sensorType = m_sensorType;
  values.outputType = m_outputType;
  values.lot = m_lot;
  values.emergencyAction = m_emergencyAction;
  m_chain.Set(values);
  // The presets come from the language file as they were typed there: each is checked against
  // its word before the first write, and a single bad one sends nothing.
  const int bad = m_chain.FirstOutOfRange();
  if (bad >= 0) {
    production::ShowRefusal(this, "s8", m_chain.Describe(bad, m_sensorType == 1));
    End(production::kFailed);
    return;
  }
  // m_chainStep is still -1 during the confirmation, so the test at the top would not stop a
  // second press.
  EnableWindow(IDC_SHOW_ACCEPT, false);
  m_chainWords = m_chain.Writes();
  ConfirmBoard(Board(), &m_chainWords);
}

void CShowSettingsDlg::OnBoardConfirmed() { WriteWord(m_chain.FirstWord()); }

void CShowSettingsDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  production::TellOtherBoardInCycle(this, "s58");
  End(production::kFailed);
}

void CShowSettingsDlg::WriteWord(uint8_t word) {
  // Set before sending, because OnReply drops write replies while this is -1. It holds the word's
  // address, not a position in the chain.
  m_chainStep = word;
  SendCommand(CMD_EE_WRITE, m_chain.CodedOf(word), word);
}

std::optional<UnfinishedWrite> CShowSettingsDlg::WriteOnTheWire() const {
  if (m_chainStep < 0 || Ended()) return std::nullopt;
  return calib::NamedWrite(m_chainWords.UnfinishedFrom(static_cast<uint8_t>(m_chainStep), m_chainCut),
                           LanguageText("CONTROLLO_SCRITTURA", "s74", "", 255));
}

void CShowSettingsDlg::OnClick(int id) {
  if (id == IDC_SHOW_ACCEPT) OnAccept();
}

