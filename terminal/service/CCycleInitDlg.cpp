#include "CCycleInitDlg.h"

#include "CReportDlg.h"
#include "CReportWriter.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "CalibrationSupport.h"
#include "LotStateFile.h"
#include "OtherBoardNotice.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReadBatches.h"
#include "ui/MessageBox.h"

namespace {
constexpr const char* kSection = "INIT_CICLO_TARATURA";
const std::vector<uint8_t> kIdentity(BoardCheck::kIdentityWords.begin(), BoardCheck::kIdentityWords.end());
}  // namespace

CCycleInitDlg::CCycleInitDlg(QWidget* parent) : CLinkDialog(IDD_CYCLE_INIT, parent) {
  SetWaysOut({.cancelButton = IDC_INIT_EXIT, .cancelled = production::kClosed, .closed = production::kFailed});
  RegisterProductionResources();
}

CCycleInitDlg::~CCycleInitDlg() = default;

bool CCycleInitDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_boardKind = m_chainStep = m_cutStep = -1;
  m_lowerThreshold = m_upperThreshold = m_action = m_sensorType = m_outputType = m_lot = m_emergencyAction = -1;

  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_INIT_LOT_LABEL, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_INIT_KIND_LABEL, LanguageText(kSection, "s2", "", 255));
  SetDlgItemText(IDC_INIT_OUTPUT_LABEL, LanguageText(kSection, "s7", "", 255));
  SetDlgItemText(IDC_INIT_CONTINUE, LanguageText(kSection, "s3", "", 255));
  SetDlgItemText(IDC_INIT_EXIT, LanguageText(kSection, "s4", "", 255));
  plat::ComboBox output = Combo(IDC_INIT_OUTPUT_COMBO);
  output.ResetContent();
  output.InsertString(0, LanguageText(kSection, "s8", "", 255));
  output.InsertString(1, LanguageText(kSection, "s9", "", 255));
  output.SetCurSel(0);
  m_font = production::DialogFont();
  for (int id : {IDC_INIT_LOT_LABEL, IDC_INIT_LOT, IDC_INIT_KIND_LABEL, IDC_INIT_KIND, IDC_INIT_OUTPUT_LABEL,
                 IDC_INIT_OUTPUT_COMBO, IDC_INIT_CONTINUE, IDC_INIT_EXIT}) {
    SetDlgItemFont(id, m_font);
  }
  // No preset fits the board until it has told its kind.
  EnableWindow(IDC_INIT_CONTINUE, false);

  EnsureLibraryLink();
  // The board is read with its kind: the chain goes only into the board read here.
  m_ownBoard.Clear();
  std::vector<LinkRequest> requests{{CMD_IDENTIFY, 0}};
  if (!Board().RecordedAll(kIdentity))
    requests.insert(requests.end(), ReadBatches::Identity().begin(), ReadBatches::Identity().end());
  SendRequests(requests);
  GotoDlgCtrl(IDC_INIT_LOT);
  return false;
}

void CCycleInitDlg::OnClick(int id) {
  if (id == IDC_INIT_CONTINUE) OnContinue();
}

void CCycleInitDlg::OnLinkFailed() {
  // Told once: a close while the box is up only ends the dialog.
  const bool cut = m_chainStep >= 0;
  m_cutStep = m_chainStep;
  m_chainStep = -1;
  if (cut) {
    ShowPresetsCut(LanguageText(production::kErrorSection, "s13", "", 200) + QLatin1Char('\n'));
  } else {
    production::ShowLinkFailure(this, false);
  }
  End(production::kFailed);
}

// Leaving under the chain lets it end first: the lot's box follows only when the board did not
// acknowledge it whole.
void CCycleInitDlg::OnCancel() {
  const bool cut = !FinishWriteOnTheWire(Closing::ByUser) && m_chainStep >= 0 && !Ended();
  CLinkDialog::OnCancel();
  if (cut) ShowPresetsCut();
}

void CCycleInitDlg::OnClose() {
  const bool cut = !FinishWriteOnTheWire(Closing::ByUser) && m_chainStep >= 0 && !Ended();
  CLinkDialog::OnClose();
  if (cut) ShowPresetsCut();
}

std::optional<UnfinishedWrite> CCycleInitDlg::WriteOnTheWire() const {
  const int step = m_chainStep >= 0 ? m_chainStep : m_cutStep;
  if (step < 0 || Ended()) return std::nullopt;
  std::optional<UnfinishedWrite> write =
      calib::NamedWrite(m_chainWords.UnfinishedFrom(static_cast<uint8_t>(step), m_chainStep < 0),
                        LanguageText("CONTROLLO_SCRITTURA", "s74", "", 255));
  // The lot's own box says what a chain cut short leaves, and how to go on.
  if (write) write->tell = &production::TellUnfinishedAtProgramEnd;
  return write;
}

// The lot is saved before its presets are written: a chain that does not end leaves a lot
// started and a board that may hold part of its presets. Running the board through the cycle
// again with the lot going on writes them all, without starting the lot over again.
void CCycleInitDlg::ShowPresetsCut(const QString& before) {
  const QString text = production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s66", "", 1000),
                                            {QString::number(m_lot), LanguageText("SCELTA_LOTTO", "s2", "", 255)});
  plat::MessageBox(this, before + text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

void CCycleInitDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  if (wParam == CMD_IDENTIFY && m_chainStep < 0) {
    const int kind = frame.bytes[2];
    if (kind == BOARD_KIND_RESISTIVE || kind == BOARD_KIND_THERMOCOUPLE) {
      m_boardKind = kind;
      SetDlgItemText(IDC_INIT_KIND, LanguageText(kSection, kind == BOARD_KIND_RESISTIVE ? "s5" : "s6", "", 255));
    }
  }
  if (wParam == CMD_EE_READ && m_chainStep < 0) calib::RecordFirst(Board(), frame, kIdentity);
  if (m_chainStep < 0 && (wParam == CMD_IDENTIFY || wParam == CMD_EE_READ))
    EnableWindow(IDC_INIT_CONTINUE, m_boardKind > 0 && Board().RecordedAll(kIdentity));
  if (wParam != CMD_EE_WRITE || m_chainStep < 0) return;

  uint8_t next = 0;
  bool isLast = false;
  if (m_chain.Next(m_chainStep, next, isLast)) {
    WriteWord(next);
  } else if (isLast) {
    // The lot state was saved before the first word went out.
    m_chainStep = -1;
    Board().RecordWrites(m_chainWords);
    End(production::kDone);
  }
}

void CCycleInitDlg::LoadPresets() {
  const bool resistive = m_boardKind == BOARD_KIND_RESISTIVE;
  m_action = production::ReadLanguageInt(kSection, resistive ? "s100" : "s200");
  m_lowerThreshold = production::ReadLanguageInt(kSection, resistive ? "s101" : "s201");
  m_upperThreshold = production::ReadLanguageInt(kSection, resistive ? "s102" : "s202");
  m_emergencyAction = production::ReadLanguageInt(kSection, resistive ? "s104" : "s204");
  m_sensorType = resistive ? 0 : 1;
}

int CCycleInitDlg::ValidateInput() {
  if (m_boardKind != BOARD_KIND_RESISTIVE && m_boardKind != BOARD_KIND_THERMOCOUPLE) return -1;
  LoadPresets();
  m_outputType = Combo(IDC_INIT_OUTPUT_COMBO).GetCurSel();
  const std::string text = GetDlgItemText(IDC_INIT_LOT).left(254).trimmed().toStdString();
  const int lot = production::LeadingInt(text);
  if (text.empty() || lot <= 0 || lot > production::kMaxWordNumber || m_outputType < 0) {
    production::ShowError(this, "s20");
    SetDlgItemText(IDC_INIT_LOT, QString());
    GotoDlgCtrl(IDC_INIT_LOT);
    return -1;
  }
  m_lot = lot;
  return 0;
}

void CCycleInitDlg::OnContinue() {
  if (m_chainStep >= 0 || ValidateInput() != 0) return;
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
    production::ShowRefusal(this, "s8", m_chain.Describe(bad, m_boardKind == BOARD_KIND_THERMOCOUPLE));
    End(production::kFailed);
    return;
  }
  // One chain at a time: the button comes back only if the chain does not finish.
  EnableWindow(IDC_INIT_CONTINUE, false);
  // The board first: the lot starts only for the board read here, and its chain goes only into it.
  m_chainWords = m_chain.Writes();
  ConfirmBoard(Board(), &m_chainWords);
}

void CCycleInitDlg::OnBoardConfirmed() {
  // The lot state first: a lot that cannot be saved writes nothing into the board.
  if (!StartLot()) return;
  WriteWord(m_chain.FirstWord());
}

void CCycleInitDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  production::TellOtherBoardInCycle(this, "s58");
  End(production::kFailed);
}

void CCycleInitDlg::WriteWord(uint8_t word) {
  m_chainStep = word;
  SendCommand(CMD_EE_WRITE, m_chain.CodedOf(word), word);
}

int CCycleInitDlg::SaveCycleState() {
  // The lot state is one change of the language file: all four keys or none.
  LotStateFile state(g_languageFile);
  const bool saved =
      state.StartLot(m_boardKind == BOARD_KIND_RESISTIVE ? "s103" : "s203", m_outputType, m_lot, m_sensorType);
  m_saveFault = state.Fault();
  return saved ? 1 : 0;
}

// A lot started anew starts its calibration report anew: the report an earlier run of this lot
// number left is set aside under a name of its own before the lot state names the new run, so no
// record of the new run can be in it, and records of the run are only ever appended. When the lot
// state cannot be saved the report goes back, the dialog ends and the board is left as it was.
bool CCycleInitDlg::StartLot() {
  CReportWriter& writer = CReportWriter::Default();
  const std::string report = CReportDlg::ReportPathOf(m_lot, m_sensorType);
  const QString shown = QString::fromStdString(CReportDlg::ReportShownName(m_lot, m_sensorType));
  std::string kept;
  if (!report.empty() && !writer.SetAside(report, kept)) {
    production::ShowRefusal(this, "s65", {QString::number(m_lot), shown, QString::fromStdString(plat::DirName(report))});
    End(production::kFailed);
    return false;
  }
  // Where the earlier records went, once they stay there.
  auto tellKept = [&] {
    const QString keptShown = QString::fromStdString(std::string(CReportDlg::kFolderName) + "/" + plat::BaseName(kept));
    const QString text = production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s64", "", 1000),
                                              {shown, QString::number(m_lot), keptShown});
    plat::MessageBox(this, text, QString(), plat::MB_OK | plat::MB_ICONINFORMATION);
  };
  if (SaveCycleState() != 1) {
    const bool keptStill = !kept.empty() && !CReportWriter::PutBack(report, kept);
    production::ShowLotStateNotSaved(this, m_saveFault);
    if (keptStill) tellKept();
    End(production::kFailed);
    return false;
  }
  if (!kept.empty()) tellKept();
  return true;
}

