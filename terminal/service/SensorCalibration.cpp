/*
 * Picks the calibration dialog by the sensor type read from the board and repeats as long as a
 * dialog ends with kOtherSensor. The type source is passed in as a function, and the overload
 * without parameters supplies the read box for it.
 */
#include "SensorCalibration.h"

#include "CKtyCalDlg.h"
#include "CReadWordDlg.h"
#include "CTcCalDlg.h"
#include "LanguageText.h"
#include "protocol/MemoryMap.h"
#include "ui/MessageBox.h"

namespace {
constexpr size_t kTextSize = 200;
constexpr int kOtherSensor = 1221;
constexpr int kNoAnswer = 239;  // the read box's result when the device did not answer
}  // namespace

void RunSensorCalibration(const std::function<int()>& readSensorType) {
  // Starting with the repeat value makes the first pass run; any other result ends the loop.
  int result = kOtherSensor;
  while (result == kOtherSensor) {
    // Read anew on each pass, since kOtherSensor means the previous type no longer holds.
    const int type = readSensorType();
    if (type == FAMILY_RESISTIVE) {
      CKtyCalDlg dlg;
      result = dlg.DoModal();
    } else if (type == FAMILY_TC_K || type == FAMILY_TC_J) {
      CTcCalDlg dlg;
      result = dlg.DoModal();
    } else if (type == kNoAnswer) {
      plat::MessageBox(nullptr, LanguageText("ERRORI", "s15", "()----()", kTextSize), QString(), plat::MB_OK);
      result = 0;
    } else {
      plat::MessageBox(nullptr, LanguageText("ERRORI", "s8", "()----()", kTextSize),
                       LanguageText("ERRORI", "s7", "()----()", kTextSize), plat::MB_OK);
      result = 0;
    }
  }
}

void RunSensorCalibration() {
  CReadWordDlg reader;
  reader.m_wordNumber = EE_SENSOR_TYPE;
  RunSensorCalibration([&reader] { return reader.DoModal(); });
}
