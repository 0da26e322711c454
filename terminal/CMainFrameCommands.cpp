// The frame's commands that run the dialogs of the live display, the offset setting and the
// service functions. Each constructs its dialog on its own stack and runs it modally; the dialogs
// fill these handlers as they join the program. Until then the commands do nothing.
#include "CMainFrame.h"
#include "COffsetDlg.h"
#include "CPasswordDlg.h"
#include "LibraryLink.h"
#include "ui/BusyCursor.h"
#include "CEepromDisplayDlg.h"
#include "CSettingsDlg.h"
#include "CProductionCycle.h"
#include "CTempViewDlg.h"

#include "CCalibrationDlg.h"
#include "SensorCalibration.h"

// The live display.
void CMainFrame::OnTempDisplay() {
  CTempViewDlg dlg(this);
  dlg.DoModal();
}

// The password dialog (CPasswordDlg), then, when it accepts, the offset dialog (COffsetDlg).
void CMainFrame::OnOffset() {
  CPasswordDlg password(this);
  COffsetDlg offset(this);
  if (password.DoModal() != 1) return;
  // A link that could not be opened shows as the dialog's own failure box. Reopening it waits for
  // the device: the password dialog is off the screen by then and the cursor shows busy.
  {
    plat::BusyCursor busy;
    EnsureLibraryLink();
  }
  offset.DoModal();
}

// The calibration dialog (CCalibrationDlg). Its menu item and button are always disabled.
void CMainFrame::OnCalibration() {
  CCalibrationDlg dlg;
  dlg.DoModal();
}

// The device settings dialog (CSettingsDlg); menu and toolbar 128.
void CMainFrame::OnSettings() {
  CSettingsDlg dialog(this);
  dialog.DoModal();
}

// The memory display (CEepromDisplayDlg); menu 128.
void CMainFrame::OnEepromDisplay() {
  CEepromDisplayDlg dialog(this);
  dialog.DoModal();
}

// Sensor calibration by the board's sensor type; menu and toolbar 128.
void CMainFrame::OnCalibrateSensor() { RunSensorCalibration(); }

// The production cycle; menu 128.
void CMainFrame::OnProductionCycle() {
  CProductionCycle cycle;
  cycle.Run();
}
