#pragma once
// The programs' dialog: a QDialog whose controls are addressed by numeric id, built from a dialog
// template (or added by code), with timers by id, messages posted from any thread, data exchange,
// per-control colours, and a modal run that returns the end code.
//
// A modal run (DoModal) builds the controls anew from the template, gives the dialog a fresh
// WindowHandle, calls OnInitDialog and runs until EndDialog. When it ends, the timers stop, the
// handle is detached (later posts and messages still waiting are freed) and OnDestroy runs. The
// same object may run again.
#include <QColor>
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "components/Control.h"
#include "ui/ComboBox.h"
#include "ui/DataExchange.h"
#include "ui/ProgressCtrl.h"
#include "ui/UiTypes.h"
#include "ui/WindowHandle.h"

class QTimer;

namespace plat {

struct DialogItem;

class DialogBase : public QDialog {
  Q_OBJECT

 public:
  // templateId 0: no template; the dialog adds its controls with AddControl.
  explicit DialogBase(int templateId = 0, QWidget* parent = nullptr);
  ~DialogBase() override;

  // Runs the dialog modally; returns the code given to EndDialog, or -1 when the dialog could not
  // be made (unknown template, or a control that could not be created: the control failure
  // handler is told first).
  int DoModal();
  // Shows the dialog without a modal loop (a child pane of a frame, tests). False as DoModal's -1.
  bool Create();
  // Ends a run started by Create.
  void DestroyWindow();
  void EndDialog(int code);
  bool IsRunning() const { return m_running; }

  // Told when a dialog cannot be made because controls of its template could not be created: the
  // dialog and every failure (one per control, in template order). Process-wide; the program sets
  // it to tell the user which module is missing. Empty: nothing is told.
  using ControlFailureHandler =
      std::function<void(DialogBase& dialog, const std::vector<ControlFailure>& failures)>;
  static void SetControlFailureHandler(ControlFailureHandler handler);
  // The controls that could not be created when the last run could not begin.
  const std::vector<ControlFailure>& ControlFailures() const { return m_controlFailures; }

  // The window's address for PostMessage while it is open.
  WindowHandlePtr Handle() const { return m_handle; }
  // Dispatches now the messages already waiting for this window.
  void PumpWaitingMessages();
  // Dispatches now the messages posted to this window (PostMessage) that are waiting, and no other
  // event: nothing is drawn or laid out, so it also serves a program whose display is gone.
  void PumpPostedMessages();

  void SetWindowText(const QString& text);
  QString GetWindowText() const;

  // Controls by id. Null when the dialog has no such control.
  QWidget* GetDlgItem(int id) const;
  // A control of the component model (template ActiveX item) by id.
  Control* GetControl(int id) const;
  // Adds a control made by code; groupStart begins a new radio group.
  void AddControl(int id, QWidget* widget, bool groupStart = false);

  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, int value, bool isSigned = true);
  // The control's text as a whole number; 0 and *ok false when it is not one.
  int GetDlgItemInt(int id, bool* ok = nullptr, bool isSigned = true) const;
  void EnableWindow(int id, bool enable);
  bool IsWindowEnabled(int id) const;
  void ShowWindow(int id, int cmdShow);
  void GotoDlgCtrl(int id);
  void SetDlgItemFont(int id, const QFont& font);
  void LimitText(int id, int chars);  // 0: no limit of our own

  void CheckDlgButton(int id, int check);  // 0 off, 1 on
  int IsDlgButtonChecked(int id) const;
  // Checks check and clears the other buttons with ids first..last.
  void CheckRadioButton(int first, int last, int check);
  int GetCheckedRadioButton(int first, int last) const;  // 0 when none

  ComboBox Combo(int id) const;
  ProgressCtrl Progress(int id) const;
  // Shows bitmap bitmapId (Resources) in a picture control.
  bool SetPicture(int id, int bitmapId);

  // The colours OnCtlColor answers for a control by default; an invalid background clears them.
  void SetControlColors(int id, const QColor& background, const QColor& text);
  // Asks OnCtlColor again for every control (the run's start does it after OnInitDialog).
  void RefreshControlColors();

  // Timers by id: setting a running id again restarts it with the new period.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  bool HasTimer(int id) const { return m_timers.count(id) != 0; }

  // Runs DoDataExchange; false when a field failed (its message has been shown).
  bool UpdateData(bool saveAndValidate = true);

  void BeginWaitCursor();
  void EndWaitCursor();
  void MessageBeep(unsigned type = 0);
  int MessageBox(const QString& text, const QString& caption = QString(), unsigned style = MB_OK);

 protected:
  // The base loads the controls from the members (UpdateData(false)) and returns true.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange&) {}
  // Enter (IDOK): the base saves the fields and, when they pass, ends with IDOK.
  virtual void OnOK();
  // Esc (IDCANCEL): the base ends with IDCANCEL.
  virtual void OnCancel();
  // The title bar's close box: the base acts as OnCancel.
  virtual void OnClose();
  virtual void OnTimer(int) {}
  virtual void OnMessage(uint32_t, WPARAM, LPARAM) {}
  // Notifications of controls other than IDOK/IDCANCEL buttons: BN_CLICKED, EN_CHANGE,
  // EN_KILLFOCUS, EN_SETFOCUS, CBN_SELCHANGE, LBN_SELCHANGE.
  virtual void OnCommand(int, int) {}
  // Events fired by component-model controls (e.g. -600 Click).
  virtual void OnControlEvent(int, int32_t) {}
  // Colours of a control (WM_CTLCOLOR): true with the colours to use, false for the defaults.
  // The base answers what SetControlColors set.
  virtual bool OnCtlColor(int id, QColor& background, QColor& text);
  // Each run's end, after the timers stopped.
  virtual void OnDestroy() {}

  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool beginRun();
  void endRun();
  bool buildFromTemplate();
  void clearTemplateControls();
  QWidget* createItem(const DialogItem& item, bool& failed);
  // A run that could not begin for its controls: the handler learns why.
  void reportControlFailures();
  void registerControl(int id, QWidget* widget, bool groupStart);
  void wire(int id, QWidget* widget);
  void dispatchCommand(int id, int code);
  void radioClicked(int id);
  void applyColors(int id, QWidget* w);
  bool notificationsOn() const { return m_running && !m_endRequested && !m_building; }

  int m_templateId;
  WindowHandlePtr m_handle;
  std::map<int, QPointer<QWidget>> m_items;
  std::vector<int> m_order;
  std::vector<QPointer<QWidget>> m_templateWidgets;  // made from the template, including id -1
  std::map<int, std::unique_ptr<Control>> m_controls;
  std::vector<ControlFailure> m_controlFailures;
  std::map<int, int> m_radioGroup;
  int m_groupCounter = 0;
  std::map<int, QTimer*> m_timers;
  std::map<int, std::pair<QColor, QColor>> m_colors;
  std::set<int> m_coloured;
  int m_defaultId = IDOK;
  int m_waitCursors = 0;
  bool m_running = false;
  bool m_inExec = false;
  bool m_building = false;
  bool m_endRequested = false;
  int m_endCode = 0;
};

}  // namespace plat
