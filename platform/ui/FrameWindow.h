#pragma once
// The programs' main window over QMainWindow: a menu bar and a toolbar built from resources, a
// status bar with panes, a client widget, and commands routed by id. Before a drop-down opens
// (and after each command) every command's update handler sets its items' check mark and enabled
// state; a command with neither a handler nor an update handler is shown disabled.
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

#include "ui/CmdUI.h"
#include "ui/UiTypes.h"
#include "ui/WindowHandle.h"

class QAction;
class QLabel;
class QMenu;
class QToolBar;

namespace plat {

struct MenuItem;

class FrameWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit FrameWindow(QWidget* parent = nullptr);
  ~FrameWindow() override;

  // Replaces the menu bar with menu resource menuId; false when there is no such menu.
  bool LoadMenu(int menuId);
  // Shows toolbar resource toolbarId (tooltips: the text after '\n' of the command's string).
  bool LoadToolBar(int toolbarId);
  QToolBar* ToolBar() const { return m_toolBar; }

  // Status bar: pane 0 is the message pane, then one pane per indicator string id.
  void SetIndicators(const std::vector<int>& indicatorIds);
  void SetMessageText(const QString& text);  // a null text shows the idle text ("Pronto")
  QString GetPaneText(int index) const;
  void SetPaneText(int index, const QString& text);

  void SetClient(QWidget* client);
  void SetWindowText(const QString& text) { setWindowTitle(text); }
  QString GetWindowText() const { return windowTitle(); }
  void ShowMaximized();

  // Commands.
  void SetCommandHandler(int id, std::function<void()> handler);
  void SetUpdateHandler(int id, std::function<void(CmdUI&)> update);
  // Routes command id: the handler; else the frame's own commands (exit, toolbar, status bar).
  // True when something served it.
  virtual bool OnCmdMsg(int id);
  // Runs every update handler now and applies the results to menus and toolbar.
  void UpdateCommandUI();

  // Menus. A path walks from the bar: {1} is the second drop-down's title, {0, 2} the third entry
  // of the first drop-down (separators count, as positions do).
  QMenu* GetSubMenu(const std::vector<int>& path) const;  // {} is not a menu: null
  int GetMenuItemCount(const std::vector<int>& path) const;  // {} counts the bar's drop-downs
  bool ModifyMenuByPosition(const std::vector<int>& path, const QString& text);
  // Renames the item of command id, searched in the drop-down at path (all drop-downs for {}).
  bool ModifyMenuByCommand(int id, const QString& text, const std::vector<int>& within = {});
  QString GetMenuString(const std::vector<int>& path) const;
  QString GetMenuStringByCommand(int id) const;
  // The menu item of command id (null when the menu has none).
  QAction* MenuAction(int id) const;
  void DrawMenuBar();

  // Messages posted to the frame from any thread reach OnMessage.
  WindowHandlePtr Handle() const { return m_handle; }

 protected:
  virtual void OnMessage(uint32_t, WPARAM, LPARAM) {}
  // The window is closing: false keeps it open.
  virtual bool OnClose() { return true; }

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void addItems(QMenu* menu, const std::vector<MenuItem>& items);
  QAction* actionAt(const std::vector<int>& path) const;
  void applyUpdate(QAction* action);
  void runCommand(int id);
  bool hasHandler(int id) const;

  WindowHandlePtr m_handle;
  std::map<int, std::function<void()>> m_handlers;
  std::map<int, std::function<void(CmdUI&)>> m_updates;
  std::multimap<int, QPointer<QAction>> m_menuActions;
  std::multimap<int, QPointer<QAction>> m_toolActions;
  QToolBar* m_toolBar = nullptr;
  QLabel* m_messagePane = nullptr;
  std::vector<QLabel*> m_panes;
};

}  // namespace plat
