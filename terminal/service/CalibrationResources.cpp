/*
 * Lets a caller register all three calibration dialog templates through one call.
 */
#include "CalibrationResources.h"

#include "CCalibrationDlg.h"
#include "CKtyCalDlg.h"
#include "CTcCalDlg.h"

void RegisterCalibrationResources() {
  CCalibrationDlg::RegisterTemplate();
  CKtyCalDlg::RegisterTemplate();
  CTcCalDlg::RegisterTemplate();
}
