// Closing the main frame closes the library link before the program ends: a write a dialog has on
// its way is finished first. A variant build replaces this file.
#include "CLinkDialog.h"
#include "CMainFrame.h"
#include "LinkGlobals.h"

bool CMainFrame::OnClose() {
  CLinkDialog::FinishWritesOnTheWire();
  g_serialLink.DisattivaComunicazione();
  return true;
}
