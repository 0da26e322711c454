#include "CProductionCycle.h"

#include <cstdlib>

#include "CCalibrationDlg.h"
#include "CCycleInitDlg.h"
#include "CLotStateDlg.h"
#include "CReportDlg.h"
#include "CSendCommandDlg.h"
#include "CSendKtyDlg.h"
#include "CShowSettingsDlg.h"
#include "CTcCalDlg.h"
#include "CTempViewDlg.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LotStateFile.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "ui/BusyCursor.h"
#include "ui/MessageBox.h"

namespace {

constexpr const char* kUnset = "()----()";

void ShowStop(const char* key, const QStringList& args = {}) {
  plat::MessageBox(nullptr, production::WithArgs(LanguageText("ERRORI", key, kUnset, 1000), args), QString(),
                   plat::MB_OK | plat::MB_ICONHAND);
}

QString WriteCheckText(const char* key) { return LanguageText("CONTROLLO_SCRITTURA", key, "", 1000); }

// The answer that lets the lot go on at the lot question.
QString LotGoesOnAnswer() { return LanguageText("SCELTA_LOTTO", "s2", "", 255); }

// The cycle stopped at a step (a CONTROLLO_SCRITTURA name): the board has neither serial number
// nor record, and the box says how to run it again.
void ShowStepStopped(const char* step) { ShowStop("s24", {step ? WriteCheckText(step) : QString(), LotGoesOnAnswer()}); }

}  // namespace

void CProductionCycle::Run() {
  CCycleInitDlg cycleInit;
  CShowSettingsDlg showSettings;
  CLotStateDlg lotState;
  lotState.m_message = LanguageText("MESSAGGI", "s1", kUnset, 201);

  const int lot = lotState.DoModal();
  if (lot != production::kNewLot && lot != production::kSameLot) return;
  // The board of this cycle is the one its first dialog reads.
  m_board.Clear();
  cycleInit.m_cycleBoard = &m_board;
  showSettings.m_cycleBoard = &m_board;
  // Before the next board: a board an earlier cycle numbered without writing its record.
  NameMissingRecords();
  if (lot == production::kNewLot) {
    if (cycleInit.DoModal() != production::kDone) return;
    showSettings.m_presetWritten = true;
  }

  if (showSettings.DoModal() != production::kDone) return;

  m_failedStep = nullptr;
  int sequence = 0;
  switch (showSettings.BoardKind()) {
    case BOARD_KIND_RESISTIVE: sequence = RunCycleKty(); break;
    case BOARD_KIND_THERMOCOUPLE: sequence = RunCycleTc(); break;
    default: break;
  }
  if (sequence != production::kDone) {
    ShowStepStopped(m_failedStep);
    return;
  }
  // The live display has closed the link; it opens again with the device's waits before the
  // serial number goes out. The board is not done yet: the screen says so with the busy cursor.
  {
    plat::BusyCursor busy;
    EnsureLibraryLink();
  }

  // The number is the board's only once it is saved: no other terminal can take it then.
  LotStateFile state(g_languageFile);
  LotStateFile::Serial serial;
  int counter = 0;
  // The board holds the presets of the lot it was accepted for; a lot another terminal started
  // since numbers and records other boards.
  const std::optional<uint16_t> boardLot = m_board.Value(EE_LOT);
  const int boardSensorType = showSettings.BoardKind() == BOARD_KIND_RESISTIVE ? 0 : 1;
  switch (state.TakeSerial(boardLot ? int(*boardLot) : -1, boardSensorType, serial, counter)) {
    case LotStateFile::Take::Taken: break;
    case LotStateFile::Take::LotChanged:
      production::ShowRefusal(nullptr, "s67", {QString::number(serial.lot),
                                               QString::number(boardLot ? int(*boardLot) : serial.lot),
                                               LotGoesOnAnswer()});
      return;
    case LotStateFile::Take::CounterInvalid:
      production::ShowRefusal(nullptr, "s21", {QString::number(counter), QString::number(qint64(counter) + 1),
                                               LanguageText("SCELTA_LOTTO", "s3", "", 255)});
      return;
    case LotStateFile::Take::NotSaved:
      // A folder that takes no new file refuses the language file's rewrite: it is named.
      production::ShowRefusal(nullptr, state.Fault() == plat::WriteFault::FolderReadOnly ? "s63" : "s20",
                              {QString::number(serial.number), QString::fromStdString(plat::BaseName(g_languageFile)),
                               QString::fromStdString(plat::DirName(g_languageFile))});
      return;
  }
  if (!PutSerial(state, serial)) return;

  CReportDlg report;
  report.m_lotNumber = serial.lot;
  report.m_serialNumber = serial.number;
  report.m_sensorType = serial.sensorType;
  report.m_cycleBoard = &m_board;
  const int recorded = report.DoModal();
  if (recorded != production::kDone && recorded != CReportDlg::kRecordOnly) {
    ShowStop("s28", {QString::number(serial.number)});
  }
  // The record is written, or the technician has been told it is not: the number awaits no more.
  state.Settle({serial});
}

void CProductionCycle::NameMissingRecords() {
  LotStateFile state(g_languageFile);
  const std::vector<LotStateFile::Serial> orphaned = state.Orphaned();
  if (orphaned.empty()) return;
  QStringList missing;
  for (const LotStateFile::Serial& s : orphaned) {
    if (CReportDlg::HasRecord(s.lot, s.sensorType, s.number)) continue;
    missing << production::WithArgs(WriteCheckText("s23"),
                                     {QString::number(s.lot), QString::number(s.number),
                                      QString::fromStdString(CReportDlg::ReportShownName(s.lot, s.sensorType))});
  }
  if (!missing.isEmpty()) production::ShowRefusal(nullptr, "s22", {missing.join(QStringLiteral("; "))});
  // Found recorded after all, or named now: none of them is named again.
  state.Settle(orphaned);
}

bool CProductionCycle::PutSerial(LotStateFile& state, const LotStateFile::Serial& serial) {
  bool sent = false;
  if (WriteWord(EE_SERIAL, serial.number, sent) == production::kDone) return true;
  if (!sent) {
    // The number never went out (another board on the port, which has been said, or no answer
    // before the write): it goes back.
    state.GiveBack(serial);
    ShowStepStopped("s39");
    return false;
  }
  // A write whose answer did not come may have reached the board all the same: the board is
  // asked. Only the cycle's board answers for itself; a board that holds the number keeps it.
  const int held = ReadBack(EE_SERIAL, serial.number);
  if (held == serial.number) {
    m_board.Record(EE_SERIAL, static_cast<uint16_t>(held));  // the board's record goes under it
    return true;
  }
  if (held == kNoAnswer || held == kOtherBoard) {
    // The board the number went to may hold it. It stays taken, so that no other board gets it
    // as well (a gap in the numbering is harmless, one number on two boards is not). Once the
    // technician has been told, it awaits no record.
    if (held == kNoAnswer) {
      production::ShowRefusal(nullptr, "s36", {QString::number(serial.number), LotGoesOnAnswer()});
    } else {
      production::ShowRefusal(nullptr, "s68",
                              {QString::number(serial.number), QString::number(serial.lot), LotGoesOnAnswer()});
    }
    state.Settle({serial});
    return false;
  }
  // The cycle's board answers and holds another number: this one goes back.
  state.GiveBack(serial);
  ShowStepStopped("s39");
  return false;
}

int CProductionCycle::WriteWord(int word, int value, bool& sent) {
  CSendCommandDlg send;
  send.m_keepReply = 0;
  send.m_command = CMD_EE_WRITE;
  send.m_value = static_cast<int16_t>(value);
  send.m_wordNumber = static_cast<uint8_t>(word);
  send.m_showLinkFailure = false;
  send.m_cycleBoard = &m_board;
  const int result = send.DoModal();
  sent = send.Sent();
  return result;
}

int CProductionCycle::ReadBack(int word, int written) {
  CSendCommandDlg read;
  read.m_keepReply = 1;
  read.m_command = CMD_EE_READ;
  read.m_value = static_cast<int16_t>(word);
  read.m_wordNumber = 0;
  read.m_showLinkFailure = false;
  read.m_cycleBoard = &m_board;
  read.m_mayHold = static_cast<int16_t>(written);
  if (read.DoModal() != production::kDone || read.m_keptReply == nullptr)
    return read.OtherBoard() ? kOtherBoard : kNoAnswer;
  const int value = ReplyFrame::FromBytes(read.m_keptReply).Raw() & EE_WORD_MASK;
  std::free(read.m_keptReply);
  return value;
}

int CProductionCycle::StepFailed(const char* step, int result) {
  m_failedStep = step;
  return result;
}

void CProductionCycle::ForgetLiveDisplayWords() {
  BoardCheck kept;
  for (unsigned word = 0; word <= EE_LAST_WORD; word += 2) {
    const auto w = static_cast<uint8_t>(word);
    if (w == EE_THRESHOLD_MIN || w == EE_THRESHOLD_MAX || w == EE_TC_GAIN || w == EE_ACTION || w == EE_FLAGS ||
        w == EE_SENSOR_TYPE)
      continue;
    if (const auto v = m_board.Value(w)) kept.Record(w, *v);
  }
  m_board = kept;
}

int CProductionCycle::RunCycleKty() {
  CSendKtyDlg kty;
  kty.m_cycleBoard = &m_board;
  int result = kty.DoModal();
  if (result != production::kDone) return StepFailed("s30", result);
  result = RunCalibration(1);
  if (result != production::kDone) return StepFailed("s33", result);
  result = RunLiveDisplay(BOARD_KIND_RESISTIVE);
  ForgetLiveDisplayWords();
  return result == production::kDone ? result : StepFailed("s35", result);
}

int CProductionCycle::RunCycleTc() {
  CSendCommandDlg send;
  send.m_keepReply = 0;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 1;
  send.m_wordNumber = EE_FLAGS;
  send.m_cycleBoard = &m_board;
  send.m_stepKey = "s31";
  int result = send.DoModal();
  if (result != production::kDone) return StepFailed("s31", result);
  result = RunTcCalibration();
  if (result != production::kDone) return StepFailed("s32", result);
  result = RunCalibration(2);
  if (result != production::kDone) return StepFailed("s33", result);
  send.m_command = CMD_EE_WRITE;
  send.m_value = 22;
  send.m_wordNumber = EE_FLAGS;
  send.m_stepKey = "s34";
  result = send.DoModal();
  if (result != production::kDone) return StepFailed("s34", result);
  result = RunLiveDisplay(BOARD_KIND_THERMOCOUPLE);
  ForgetLiveDisplayWords();
  return result == production::kDone ? result : StepFailed("s35", result);
}

// The calibration dialog in production: step 1 for a resistive board, 2 for a thermocouple board.
int CProductionCycle::RunCalibration(int step) {
  CCalibrationDlg dlg;
  dlg.m_mode = 1;
  dlg.m_step = step;
  dlg.m_cycleBoard = &m_board;
  return dlg.DoModal();
}

// The guided thermocouple calibration.
int CProductionCycle::RunTcCalibration() {
  CTcCalDlg dlg;
  dlg.m_guided = 1;
  dlg.m_cycleBoard = &m_board;
  return dlg.DoModal();
}

int CProductionCycle::RunLiveDisplay(int boardKind) {
  CTempViewDlg view;
  view.m_productionMode = 1;
  view.m_boardKind = boardKind;
  view.m_cycleBoard = &m_board;
  return view.DoModal();
}
