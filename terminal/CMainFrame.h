#pragma once
// The terminal's main window: the menu and toolbar chosen at start-up (resource 129 with an access
// word, 130 otherwise), a status bar and the client view with the start picture. Each command runs
// one modal dialog; the COM menu moves the library link among COM1 to COM4; closing the frame
// closes the link. Menu texts come from section STRINGHE_MENU of the language file.
//
// OnClose lives in CMainFrameClose.cpp (a variant build replaces it); the handlers of the dialogs
// that come with the live display, the offset dialog and the service dialogs live in
// CMainFrameCommands.cpp.
#include <QPointer>

#include "ui/CmdUI.h"
#include "ui/FrameWindow.h"

class CChildView;

class CMainFrame : public plat::FrameWindow {
  Q_OBJECT

 public:
  CMainFrame();
  ~CMainFrame() override;

  // Creates the frame from menu and toolbar resource resourceId; false when that failed.
  bool LoadFrame(int resourceId);
  // Renames the loaded menu's items from STRINGHE_MENU and redraws the menu bar.
  void LocalizeMenu();

  CChildView* GetView() const { return m_wndView; }
  // Each command goes to the view first, then to the frame.
  bool OnCmdMsg(int id) override;
  // The display went away: what closing the frame does to the link (OnClose), with no window
  // touched and no box shown.
  void EndSession() { OnClose(); }

  // Commands.
  void OnTempDisplay();
  void OnOffset();
  void OnComPort(int port);
  void OnUpdateComPort(plat::CmdUI& cmdUI, int port);
  void OnCalibration();
  void OnUpdateCalibration(plat::CmdUI& cmdUI);
  void OnSettings();
  void OnEepromDisplay();
  void OnCalibrateSensor();
  void OnProductionCycle();
  void OnChangeLanguage();

 protected:
  void PreCreateWindow();
  int OnCreate(int resourceId);  // 0, or -1 when a part could not be made
  bool OnClose() override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void BindCommands();
  // Raises RTS on the link's port; false after the s31 box (the frame is then closing).
  bool RaiseRts();
  void CloseAfterLineFailure();

  CChildView* m_wndView = nullptr;  // a child of the frame
};
