/*
 * Has each settings and memory dialog class register its own template, so layouts stay with their
 * classes.
 */
#include "SettingsMemoryResources.h"

#include "CEepromDisplayDlg.h"
#include "CReadWordDlg.h"
#include "CSetValueDlg.h"
#include "CSettingsDlg.h"

void RegisterSettingsMemoryResources() {
  CSettingsDlg::RegisterTemplate();
  CEepromDisplayDlg::RegisterTemplate();
  CSetValueDlg::RegisterTemplate();
  CReadWordDlg::RegisterTemplate();
}
