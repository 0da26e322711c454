// The earlier build's part of the about box: version 2.17, a second picture beside the first, and
// the firmware release that the connected Kelvast(D) reports when the box asks it on opening.
// Every way of closing drops the request first, so no reply reaches a closed box.
#include "CAboutDlg.h"
#include "EarlierResources.h"
#include "LinkGlobals.h"
#include "protocol/CommandCodes.h"

namespace {

// The right-hand picture's control.
constexpr int IDC_PICTURE_RIGHT = 1047;
constexpr int kOkLeft = 104;

}  // namespace

std::pair<int, int> CAboutDlg::ProgramVersion() { return {2, 17}; }

void CAboutDlg::CompleteTemplate(plat::DialogTemplate& t) {
  for (plat::DialogItem& item : t.items) {
    if (item.id == IDC_OK) item.rect.moveLeft(kOkLeft);
  }
  // Over the empty label, beside the common picture.
  plat::DialogItem right;
  right.kind = plat::ItemClass::Picture;
  right.id = IDC_PICTURE_RIGHT;
  right.text = QString::number(IDB_ABOUT_RIGHT);
  right.rect = QRect(127, 63, 144, 33);
  t.items.push_back(right);
}

void CAboutDlg::ShowFirmwareRelease() {
  SendCommand(CMD_IDENTIFY);
}

void CAboutDlg::DropPendingRequest() { g_deviceLink.CancelPending(); }
