#include "CProductionCycle.h"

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
#include "ProductionSupport.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "ui/BusyCursor.h"
#include "ui/MessageBox.h"

namespace {

constexpr const char* kCycleSection = "INIT_CICLO_TARATURA";
constexpr const char* kUnset = "()----()";

void ShowStop(const char* key) {
  plat::MessageBox(nullptr, LanguageText("ERRORI", key, kUnset), QString(), plat::MB_OK | plat::MB_ICONHAND);
}

int ReadCycleInt(const char* key) {
  return production::LeadingInt(ReadLanguageText(kCycleSection, key, kUnset));
}

}  // namespace

void CProductionCycle::Run() {
  CCycleInitDlg cycleInit;
  CShowSettingsDlg showSettings;
  CLotStateDlg lotState;
  lotState.m_message = LanguageText("MESSAGGI", "s1", kUnset, 201);

  const int lot = lotState.DoModal();
  if (lot == production::kNewLot) {
    if (cycleInit.DoModal() != production::kDone) return;
    showSettings.m_presetWritten = true;
  } else if (lot != production::kSameLot) {
    return;
  }

  if (showSettings.DoModal() != production::kDone) return;

  int sequence = 0;
  switch (showSettings.BoardKind()) {
    case BOARD_KIND_RESISTIVE: sequence = RunCycleKty(); break;
    case BOARD_KIND_THERMOCOUPLE: sequence = RunCycleTc(); break;
    default: break;
  }
  if (sequence != production::kDone) {
    ShowStop("s24");
    return;
  }
  // The live display has closed the link; it opens again with the device's waits before the
  // serial number goes out. The board is not done yet: the screen says so with the busy cursor.
  {
    plat::BusyCursor busy;
    production::EnsureLink();
  }

  const int serial = ReadCycleInt("s301") + 1;
  if (serial <= 0 || serial > production::kMaxWordNumber) {
    // The counter holds no number a board can take; it must be set again.
    ShowStop("s29");
    return;
  }
  if (WriteWord(EE_SERIAL, serial) != production::kDone) return;

  // The board holds its number now; a counter left behind would give the next board the same one.
  if (!production::WriteLanguageInt(kCycleSection, "s301", serial)) ShowStop("s21");

  CReportDlg report;
  report.m_lotNumber = ReadCycleInt("s300");
  report.m_serialNumber = serial;
  report.m_sensorType = ReadCycleInt("s302");
  if (report.DoModal() != production::kDone) ShowStop("s28");
}

int CProductionCycle::WriteWord(int word, int value) {
  CSendCommandDlg send;
  send.m_keepReply = 0;
  send.m_command = CMD_EE_WRITE;
  send.m_value = static_cast<int16_t>(value);
  send.m_wordNumber = static_cast<uint8_t>(word);
  return send.DoModal();
}

int CProductionCycle::RunCycleKty() {
  CSendKtyDlg kty;
  int result = kty.DoModal();
  if (result != production::kDone) return result;
  result = RunCalibration(1);
  if (result != production::kDone) return result;
  return RunLiveDisplay(BOARD_KIND_RESISTIVE);
}

int CProductionCycle::RunCycleTc() {
  CSendCommandDlg send;
  send.m_keepReply = 0;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 1;
  send.m_wordNumber = EE_FLAGS;
  int result = send.DoModal();
  if (result != production::kDone) return result;
  result = RunTcCalibration();
  if (result != production::kDone) return result;
  result = RunCalibration(2);
  if (result != production::kDone) return result;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 22;
  send.m_wordNumber = EE_FLAGS;
  result = send.DoModal();
  if (result != production::kDone) return result;
  return RunLiveDisplay(BOARD_KIND_THERMOCOUPLE);
}

// The calibration dialog in production: step 1 for a resistive board, 2 for a thermocouple board.
int CProductionCycle::RunCalibration(int step) {
  CCalibrationDlg dlg;
  dlg.m_mode = 1;
  dlg.m_step = step;
  return dlg.DoModal();
}

// The guided thermocouple calibration.
int CProductionCycle::RunTcCalibration() {
  CTcCalDlg dlg;
  dlg.m_guided = 1;
  return dlg.DoModal();
}

int CProductionCycle::RunLiveDisplay(int boardKind) {
  CTempViewDlg view;
  view.m_productionMode = 1;
  view.m_boardKind = boardKind;
  return view.DoModal();
}
