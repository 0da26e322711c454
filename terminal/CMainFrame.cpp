/*
 * Builds the main window, binds menu commands to their handlers and moves the serial link from
 * port to port. LoadFrame loads the menu first; OnCreate then adds the view, the toolbar and the
 * status bar and puts the menu into the current language. A command is offered to the view before
 * the frame's own handlers. The COM handlers share g_serialLink and g_comPort, and the check mark
 * in the COM menu follows g_comPort.
 */
#include "CMainFrame.h"

#include <QAction>
#include <QMenuBar>
#include <algorithm>
#include <vector>
#include <QStatusBar>
#include <QToolBar>

#include "CChildView.h"
#include "CLanguageDlg.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

namespace {

constexpr const char* kMenuDefault = "()----()";
constexpr size_t kTextSize = 200;

QString MenuText(const char* key, const char* defaultText = kMenuDefault) {
  return LanguageText("STRINGHE_MENU", key, defaultText, kTextSize);
}

// Takes the COM number itself, 1 to 4, not an index from zero. The speed comes from g_baudRate,
// and the caller compares the result with SER_OK.
int Activate(int port) {
  return g_serialLink.AttivaComunicazione(static_cast<unsigned>(port), static_cast<unsigned long>(g_baudRate), 0,
                                          static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr);
}

}  // namespace

CMainFrame::CMainFrame() { BindCommands(); }

CMainFrame::~CMainFrame() = default;

void CMainFrame::BindCommands() {
  SetCommandHandler(ID_TEMP_DISPLAY, [this] { OnTempDisplay(); });
  SetCommandHandler(ID_OFFSET, [this] { OnOffset(); });
  // The position in the array plus one is the port: ID_COM3 at index 2 calls OnComPort(3). The
  // handlers run long after the loop has ended, so they capture port by value.
  const int comIds[] = {ID_COM1, ID_COM2, ID_COM3, ID_COM4};
  for (int i = 0; i < 4; ++i) {
    const int port = i + 1;
    SetCommandHandler(comIds[i], [this, port] { OnComPort(port); });
    SetUpdateHandler(comIds[i], [this, port](plat::CmdUI& ui) { OnUpdateComPort(ui, port); });
  }
  SetCommandHandler(ID_CALIBRATION, [this] { OnCalibration(); });
  SetUpdateHandler(ID_CALIBRATION, [this](plat::CmdUI& ui) { OnUpdateCalibration(ui); });
  SetCommandHandler(ID_SETTINGS, [this] { OnSettings(); });
  SetCommandHandler(ID_EEPROM_DISPLAY, [this] { OnEepromDisplay(); });
  SetCommandHandler(ID_CALIBRATE_SENSOR, [this] { OnCalibrateSensor(); });
  SetCommandHandler(ID_PRODUCTION_CYCLE, [this] { OnProductionCycle(); });
  SetCommandHandler(ID_CHANGE_LANGUAGE, [this] { OnChangeLanguage(); });
  // The about box belongs to the application.
  SetCommandHandler(ID_APP_ABOUT, [] { theApp.OnAppAbout(); });
}

void CMainFrame::PreCreateWindow() {
  setWindowTitle(plat::Resources::AppTitle());
  setWindowState(windowState() | Qt::WindowMaximized);
}

bool CMainFrame::LoadFrame(int resourceId) {
  PreCreateWindow();
  if (!LoadMenu(resourceId)) return false;
  const QString title = plat::Resources::LoadString(resourceId);
  // Only the text before the first line break becomes the title. With an empty resource string the
  // title set by PreCreateWindow stays.
  if (!title.isEmpty()) setWindowTitle(title.section('\n', 0, 0));
  return OnCreate(resourceId) == 0;
}

int CMainFrame::OnCreate(int resourceId) {
  // Only the port items and the bar switches ever carry a check mark.
  const std::vector<int> checkable = {ID_COM1, ID_COM2, ID_COM3, ID_COM4, plat::ID_VIEW_TOOLBAR,
                                      plat::ID_VIEW_STATUS_BAR};
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    // Actions that carry no command id are left as they are. This loop needs the menu to be loaded
    // already, which LoadFrame sees to.
    if (!action->data().isValid()) continue;
    const int id = action->data().toInt();
    action->setCheckable(std::find(checkable.begin(), checkable.end(), id) != checkable.end());
  }

  m_wndView = new CChildView(g_programDir, this);
  SetClient(m_wndView);
  m_wndView->show();

  if (!LoadToolBar(resourceId)) return -1;
  QToolBar* bar = ToolBar();
  bar->setMovable(true);
  bar->setFloatable(true);
  bar->setAllowedAreas(Qt::AllToolBarAreas);
  addToolBar(Qt::TopToolBarArea, bar);

  SetIndicators({plat::ID_INDICATOR_CAPS, plat::ID_INDICATOR_NUM, plat::ID_INDICATOR_SCRL});
  statusBar()->show();

  LocalizeMenu();
  return 0;
}

// Top-level menus are addressed by position, and the extended menu has one more at position 1.
// Language, view and help are therefore at 1, 2 and 3 normally and at 2, 3 and 4 in extended mode.
// Because items are found by position or command id and not by their text, this can run again
// after each language change.
void CMainFrame::LocalizeMenu() {
  const bool extended = g_extendedMode == 1;
  int position = 0;
  ModifyMenuByPosition({position++}, MenuText("S001"));
  if (extended) ModifyMenuByPosition({position++}, MenuText("S002"));
  const int language = position;
  ModifyMenuByPosition({position++}, MenuText("S601"));
  const int view = position;
  ModifyMenuByPosition({position++}, MenuText("S004"));
  const int help = position;
  ModifyMenuByPosition({position++}, MenuText("S005"));

  // This item is found by its place, the third in the first menu, so an item inserted above it in
  // the resource would be renamed in its stead.
  ModifyMenuByPosition({0, 2}, MenuText("S101"));
  ModifyMenuByCommand(ID_OFFSET, MenuText("S702"), {0});
  ModifyMenuByCommand(ID_TEMP_DISPLAY, MenuText("S100"), {0});
  ModifyMenuByCommand(plat::ID_APP_EXIT, MenuText("S102"), {0});
  // Position 1 is the extra menu only in extended mode; otherwise it is the language menu.
  if (extended) ModifyMenuByCommand(ID_CALIBRATION, MenuText("S002"), {1});
  ModifyMenuByCommand(ID_CHANGE_LANGUAGE, MenuText("S602", ""), {language});
  ModifyMenuByCommand(plat::ID_VIEW_TOOLBAR, MenuText("S401"), {view});
  ModifyMenuByCommand(plat::ID_VIEW_STATUS_BAR, MenuText("S402"), {view});
  ModifyMenuByCommand(ID_APP_ABOUT, MenuText("S501"), {help});
  DrawMenuBar();
}

bool CMainFrame::OnCmdMsg(int id) {
  // The view is null until OnCreate has made it. A command the view handles does not reach the
  // frame's handlers.
  if (m_wndView != nullptr && m_wndView->OnCmdMsg(id)) return true;
  return plat::FrameWindow::OnCmdMsg(id);
}

void CMainFrame::focusInEvent(QFocusEvent* event) {
  plat::FrameWindow::focusInEvent(event);
  if (m_wndView) m_wndView->setFocus();
}

// ---- COM menu ---------------------------------------------------------------------------------

void CMainFrame::CloseAfterLineFailure() { close(); }

// EscapeCommFunction returns 0 for success here, the reverse of the Win32 function of that name.
// Having no device counts as a failure too, with the same box and the same closing of the frame.
bool CMainFrame::RaiseRts() {
  plat::SerialPort* device = g_serialLink.retHandleCommDevice();
  if (device != nullptr && device->EscapeCommFunction(plat::SETRTS) == 0) return true;
  plat::MessageBox(this, LanguageText("ERRORI", "s31", kMenuDefault, kTextSize), QString(""),
                   plat::MB_ICONEXCLAMATION);
  CloseAfterLineFailure();
  return false;
}

void CMainFrame::OnComPort(int port) {
  // Drop RTS on the port in use. The live display may have closed the link when it ended; then
  // there is no line to drop.
  if (plat::SerialPort* device = g_serialLink.retHandleCommDevice()) {
    if (device->EscapeCommFunction(plat::CLRRTS) != 0) {
      plat::MessageBox(this, LanguageText("ERRORI", "s32", port == 1 ? "" : kMenuDefault, kTextSize),
                       QString(""), plat::MB_ICONEXCLAMATION);
      // Returns with the link still open and g_comPort unchanged; closing the frame is what shuts
      // the link down.
      CloseAfterLineFailure();
      return;
    }
  }
  // The old port is closed before the new one is opened, since both use the one g_serialLink.
  // g_comPort changes only on success, so after a failure it still names the previous port: with
  // COM1 in use and COM3 failing, COM1 is activated again and keeps its check mark.
  g_serialLink.DisattivaComunicazione();
  if (Activate(port) == SER_OK) {
    g_comPort = port;
  } else {
    plat::MessageBox(this, LanguageText("ERRORI", "S2", "FILE STRINGHE CORROTTO", kTextSize),
                     LanguageText("ERRORI", "S1", "ERRORE", kTextSize), plat::MB_ICONEXCLAMATION);
    Activate(g_comPort);
  }
  // Runs after success and after the fallback alike, because RTS was dropped above and the
  // reopened port needs it raised too.
  RaiseRts();
}

void CMainFrame::OnUpdateComPort(plat::CmdUI& cmdUI, int port) { cmdUI.SetCheck(g_comPort == port ? 1 : 0); }

// ---- other commands ---------------------------------------------------------------------------

void CMainFrame::OnUpdateCalibration(plat::CmdUI& cmdUI) { cmdUI.Enable(false); }

// The menu is renamed whatever the dialog returned; after a cancel this reads the texts of the
// same language again.
void CMainFrame::OnChangeLanguage() {
  CLanguageDlg dialog(this);
  dialog.DoModal();
  LocalizeMenu();
}
