#pragma once
// The sensor calibration command: reads the board's sensor type and runs the calibration dialog
// that fits it (KTY for a resistive board, thermocouple for types K and J). When that dialog finds
// the type changed (result 1221), the type is read again and the fitting dialog opens.
#include <functional>

// readSensorType: the word's value, or 239 when the device did not answer.
void RunSensorCalibration(const std::function<int()>& readSensorType);
void RunSensorCalibration();
