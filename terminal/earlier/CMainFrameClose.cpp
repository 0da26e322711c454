// Closing the main frame in the earlier build: a write a dialog has on its way is finished, then
// RTS goes down on the library link's port, so the device sees the terminal leave, then the link
// closes and the program ends. A drop that fails is reported and does not stop the closing.
#include "CLinkDialog.h"
#include "CMainFrame.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "ui/MessageBox.h"

namespace {
constexpr size_t kErrorSize = 200;
}  // namespace

bool CMainFrame::OnClose() {
  CLinkDialog::FinishWritesOnTheWire();
  plat::SerialPort* port = g_serialLink.retHandleCommDevice();
  if (port == nullptr || port->EscapeCommFunction(plat::CLRRTS) != 0) {
    // An empty caption, not the program's title.
    plat::MessageBox(this, LanguageText("ERRORI", "s32", "", kErrorSize), QString(""),
                     plat::MB_ICONEXCLAMATION);
  }
  g_serialLink.DisattivaComunicazione();
  return true;
}
