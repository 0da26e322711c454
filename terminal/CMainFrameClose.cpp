// Closing the main frame closes the library link before the program ends. A variant build
// replaces this file.
#include "CMainFrame.h"
#include "LinkGlobals.h"

bool CMainFrame::OnClose() {
  g_serialLink.DisattivaComunicazione();
  return true;
}
