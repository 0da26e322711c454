/*
 * Builds menus and a toolbar from resources and routes what they trigger by command id. Command
 * actions carry their id in data(); a trigger goes to runCommand, which checks that the command is
 * enabled, calls OnCmdMsg and then refreshes the items. applyUpdate is the shared refresh step,
 * run for a drop-down about to open and, through UpdateCommandUI, for the actions indexed in
 * m_menuActions and m_toolActions. Posted messages come in through event() and go on to OnMessage.
 */
#include "ui/FrameWindow.h"

#include <QScreen>

#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "ui/PostedMessageEvent.h"
#include "ui/Resources.h"

namespace plat {

FrameWindow::FrameWindow(QWidget* parent)
    : QMainWindow(parent), m_handle(std::make_shared<WindowHandle>(this)) {
  m_messagePane = new QLabel(this);
  statusBar()->addWidget(m_messagePane, 1);
  SetMessageText(QString());
}

// Handle() gives out shared copies that can outlive the window, so the handle is detached here.
FrameWindow::~FrameWindow() { m_handle->Detach(); }

// ---- menus ------------------------------------------------------------------------------------

bool FrameWindow::LoadMenu(int menuId) {
  // Looked up before anything is cleared, so an unknown id leaves the present menu in place.
  const std::optional<MenuResource> menu = Resources::LoadMenu(menuId);
  if (!menu) return false;
  menuBar()->clear();
  m_menuActions.clear();
  for (const MenuItem& popup : menu->popups) {
    QMenu* sub = menuBar()->addMenu(popup.text);
    addItems(sub, popup.items);
  }
  return true;
}

// Calls itself for nested drop-downs, so each level gets its own aboutToShow connection and is
// refreshed when it opens.
void FrameWindow::addItems(QMenu* menu, const std::vector<MenuItem>& items) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    for (QAction* action : menu->actions()) applyUpdate(action);
  });
  for (const MenuItem& item : items) {
    if (item.flags & MenuItem::Separator) {
      menu->addSeparator();
    } else if (item.IsPopup()) {
      addItems(menu->addMenu(item.text), item.items);
    } else {
      QAction* action = menu->addAction(item.text);
      action->setData(item.id);
      // Checkable from the start, since applyUpdate sets a mark only on checkable actions.
      action->setCheckable(true);
      action->setChecked(item.flags & MenuItem::Checked);
      action->setEnabled(!(item.flags & MenuItem::Grayed));
      const int id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
      // A multimap, because the same command may stand in several drop-downs and all its items
      // need refreshing.
      m_menuActions.emplace(id, action);
    }
  }
}

QAction* FrameWindow::actionAt(const std::vector<int>& path) const {
  if (path.empty()) return nullptr;
  QList<QAction*> actions = menuBar()->actions();
  QAction* action = nullptr;
  for (size_t i = 0; i < path.size(); ++i) {
    // Each step indexes the entries of the menu reached so far. For {0, 2} the first pass takes
    // the bar's first title and moves into its drop-down, and the second takes entry 2 there. An
    // index out of range, or a step through an entry without a drop-down, gives null.
    if (path[i] < 0 || path[i] >= actions.size()) return nullptr;
    action = actions[path[i]];
    if (i + 1 < path.size()) {
      if (action->menu() == nullptr) return nullptr;
      actions = action->menu()->actions();
    }
  }
  return action;
}

QMenu* FrameWindow::GetSubMenu(const std::vector<int>& path) const {
  QAction* action = actionAt(path);
  return action != nullptr ? action->menu() : nullptr;
}

int FrameWindow::GetMenuItemCount(const std::vector<int>& path) const {
  if (path.empty()) return static_cast<int>(menuBar()->actions().size());
  QMenu* menu = GetSubMenu(path);
  return menu != nullptr ? static_cast<int>(menu->actions().size()) : -1;
}

bool FrameWindow::ModifyMenuByPosition(const std::vector<int>& path, const QString& text) {
  QAction* action = actionAt(path);
  if (action == nullptr || action->isSeparator()) return false;
  action->setText(text);
  return true;
}

bool FrameWindow::ModifyMenuByCommand(int id, const QString& text, const std::vector<int>& within) {
  QMenu* scope = within.empty() ? nullptr : GetSubMenu(within);
  // A path that leads to no drop-down fails here; otherwise the null scope below would widen the
  // search to the whole bar.
  if (!within.empty() && scope == nullptr) return false;
  // Depth-first through the drop-downs, as the item would be found in the menu's tree.
  std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
    for (QAction* a : actions) {
      // Drop-down titles are searched through but never matched themselves. The first hit ends the
      // search, so only one item is renamed even if the id occurs again.
      if (a->menu() != nullptr) {
        if (QAction* hit = find(a->menu()->actions())) return hit;
      } else if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id) {
        return a;
      }
    }
    return nullptr;
  };
  QAction* action = find(scope != nullptr ? scope->actions() : menuBar()->actions());
  if (action == nullptr) return false;
  action->setText(text);
  return true;
}

QString FrameWindow::GetMenuString(const std::vector<int>& path) const {
  QAction* action = actionAt(path);
  return action != nullptr ? action->text() : QString();
}

QAction* FrameWindow::MenuAction(int id) const {
  auto it = m_menuActions.find(id);
  // The stored QPointer turns null once its action is deleted, so a stale entry also answers null.
  return it == m_menuActions.end() ? nullptr : it->second.data();
}

QString FrameWindow::GetMenuStringByCommand(int id) const {
  QAction* action = MenuAction(id);
  return action != nullptr ? action->text() : QString();
}

void FrameWindow::DrawMenuBar() { menuBar()->update(); }

// ---- toolbar and status bar -------------------------------------------------------------------

bool FrameWindow::LoadToolBar(int toolbarId) {
  const std::optional<ToolbarResource> bar = Resources::LoadToolbar(toolbarId);
  if (!bar) return false;
  // The bar is made once and refilled by later loads, so it keeps its place in the window.
  if (m_toolBar == nullptr) {
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName("toolbar");
    m_toolBar->setMovable(true);
  }
  m_toolBar->clear();
  m_toolActions.clear();
  m_toolBar->setIconSize(bar->buttonSize);
  const QImage strip = Resources::LoadBitmap(bar->bitmapId);
  int image = 0;
  for (int id : bar->commands) {
    // Id 0 is a separator and uses up no picture: with commands {5, 0, 7}, command 7 takes image
    // 1, not 2.
    if (id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    const QString prompt = Resources::LoadString(id);
    // Takes what follows the first newline, so "Open a file\nOpen" gives "Open"; a string without
    // one is used whole. If nothing is left, the id itself becomes the button's label.
    const QString tip = prompt.contains('\n') ? prompt.section('\n', 1) : prompt;
    QAction* action = m_toolBar->addAction(tip.isEmpty() ? QString::number(id) : tip);
    if (!strip.isNull()) {
      // The strip holds the pictures side by side: with buttons 16 wide, image 2 starts at x = 32.
      const QRect cell(image * bar->buttonSize.width(), 0, bar->buttonSize.width(), bar->buttonSize.height());
      action->setIcon(QIcon(QPixmap::fromImage(strip.copy(cell))));
    }
    ++image;
    action->setToolTip(tip);
    action->setData(id);
    const int cmd = id;
    connect(action, &QAction::triggered, this, [this, cmd] { runCommand(cmd); });
    m_toolActions.emplace(id, action);
  }
  UpdateCommandUI();
  return true;
}

void FrameWindow::SetIndicators(const std::vector<int>& indicatorIds) {
  for (QLabel* pane : m_panes) {
    // removeWidget only hides the label and leaves it alive, so it has to be deleted as well.
    statusBar()->removeWidget(pane);
    delete pane;
  }
  m_panes.clear();
  for (int id : indicatorIds) {
    auto* pane = new QLabel(Resources::LoadString(id), this);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar()->addPermanentWidget(pane);
    m_panes.push_back(pane);
  }
}

void FrameWindow::SetMessageText(const QString& text) {
  // Null and empty differ here: an empty text blanks the pane.
  m_messagePane->setText(text.isNull() ? Resources::LoadString(AFX_IDS_IDLEMESSAGE) : text);
}

QString FrameWindow::GetPaneText(int index) const {
  if (index == 0) return m_messagePane->text();
  if (index < 1 || index > static_cast<int>(m_panes.size())) return QString();
  // Pane 0 is the message label, kept outside m_panes, so pane 1 is m_panes[0].
  return m_panes[index - 1]->text();
}

void FrameWindow::SetPaneText(int index, const QString& text) {
  if (index == 0) {
    m_messagePane->setText(text);
  } else if (index >= 1 && index <= static_cast<int>(m_panes.size())) {
    m_panes[index - 1]->setText(text);
  }
}

void FrameWindow::SetClient(QWidget* client) { setCentralWidget(client); }

void FrameWindow::ShowMaximized() {
  // Without a window manager (a bare X server) maximising does nothing: start at the screen's
  // whole working area, which a window manager then keeps as the maximised size.
  if (QScreen* screen = this->screen()) setGeometry(screen->availableGeometry());
  showMaximized();
}

// ---- commands ---------------------------------------------------------------------------------

void FrameWindow::SetCommandHandler(int id, std::function<void()> handler) { m_handlers[id] = std::move(handler); }

void FrameWindow::SetUpdateHandler(int id, std::function<void(CmdUI&)> update) { m_updates[id] = std::move(update); }

// Decides whether a command starts out enabled. It knows registered handlers and the frame's own
// ids, but not what an override of OnCmdMsg serves; such an id needs an update handler to enable
// it.
bool FrameWindow::hasHandler(int id) const {
  return m_handlers.count(id) != 0 || id == ID_APP_EXIT || id == ID_VIEW_TOOLBAR || id == ID_VIEW_STATUS_BAR;
}

bool FrameWindow::OnCmdMsg(int id) {
  // Registered handlers come first, so one set for an id such as ID_APP_EXIT replaces the frame's
  // own action.
  if (auto it = m_handlers.find(id); it != m_handlers.end()) {
    std::function<void()> handler = it->second;  // the handler may replace itself
    handler();
    return true;
  }
  switch (id) {
    case ID_APP_EXIT: close(); return true;
    case ID_VIEW_TOOLBAR:
      if (m_toolBar != nullptr) m_toolBar->setVisible(!m_toolBar->isVisible());
      return true;
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    default: return false;
  }
}

void FrameWindow::runCommand(int id) {
  // A disabled command is not run, whatever asked for it.
  CmdUI ui(id, hasHandler(id));
  // The state is worked out afresh here, so an item still shown enabled since the last refresh
  // cannot run a command that its update handler now refuses.
  if (auto it = m_updates.find(id); it != m_updates.end()) it->second(ui);
  if (!ui.IsEnabled()) return;
  OnCmdMsg(id);
  UpdateCommandUI();
}

void FrameWindow::applyUpdate(QAction* action) {
  // Skips null pointers left by deleted actions, and entries that stand for no command.
  if (action == nullptr || action->isSeparator() || action->menu() != nullptr || !action->data().isValid()) return;
  const int id = action->data().toInt();
  bool checked = action->isChecked();
  // isHidden tells the bar's own state, while isVisible would also be false as long as the window
  // itself is not shown. The mark is set before the update handler runs, so a handler can still
  // change it.
  if (id == ID_VIEW_TOOLBAR) checked = m_toolBar != nullptr && !m_toolBar->isHidden();
  if (id == ID_VIEW_STATUS_BAR) checked = !statusBar()->isHidden();
  CmdUI ui(id, hasHandler(id), checked);
  if (auto it = m_updates.find(id); it != m_updates.end()) it->second(ui);
  action->setEnabled(ui.IsEnabled());
  if (action->isCheckable()) action->setChecked(ui.IsChecked());
}

void FrameWindow::UpdateCommandUI() {
  for (auto& [id, action] : m_menuActions) applyUpdate(action);
  for (auto& [id, action] : m_toolActions) applyUpdate(action);
}

// ---- events -----------------------------------------------------------------------------------

bool FrameWindow::event(QEvent* e) {
  if (e->type() == PostedMessageEvent::EventType()) {
    auto* message = static_cast<PostedMessageEvent*>(e);
    // Ownership of the block in lParam passes before OnMessage runs; from here on the event's
    // destructor leaves it alone and releasing it is up to OnMessage.
    message->MarkDelivered();
    OnMessage(message->Message(), message->WParam(), message->LParam());
    return true;
  }
  return QMainWindow::event(e);
}

// ID_APP_EXIT calls close() and so ends up here too: OnClose can refuse either way of leaving.
void FrameWindow::closeEvent(QCloseEvent* e) {
  if (OnClose()) {
    e->accept();
  } else {
    e->ignore();
  }
}

void FrameWindow::showEvent(QShowEvent* e) {
  // Done on each show, so handlers registered after the menu and toolbar were loaded are reflected
  // too.
  UpdateCommandUI();
  QMainWindow::showEvent(e);
}

}  // namespace plat
