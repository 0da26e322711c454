// Tarvion's part of the about box: version 3.0 and the firmware release of the last Kelvast(T)
// whose parameters the live display read. The box asks no device, so closing has nothing to drop.
#include <cstdint>

#include "CAboutDlg.h"
#include "CTarvionApp.h"
#include "text/FormatChecked.h"

namespace {
constexpr int kReleaseNotRead = 99;
}  // namespace

std::pair<int, int> CAboutDlg::ProgramVersion() { return {3, 0}; }

void CAboutDlg::CompleteTemplate(plat::DialogTemplate&) {}

void CAboutDlg::ShowFirmwareRelease() {
  const uint16_t release = static_cast<uint16_t>(theApp.m_firmwareRelease);
  if (release == kReleaseNotRead) {
    m_firmware.SetCaption(std::string("Release FW:-.-"));
  } else {
    m_firmware.SetCaption(plat::FormatChecked("Release FW:%d.%d", release / 10, release % 10));
  }
}

void CAboutDlg::DropPendingRequest() {}
