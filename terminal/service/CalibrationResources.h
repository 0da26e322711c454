#pragma once
// The dialog templates of the calibration dialogs.
void RegisterCalibrationResources();
