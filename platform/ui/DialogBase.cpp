/*
 * Runs a dialog made from a template or from widgets added by hand, and turns Qt signals into
 * command handlers. A run goes through beginRun, OnInitDialog and RefreshControlColors, then exec
 * or show, and finishes in endRun, after which the same object can run again. Widgets are found by
 * id in m_items, while m_controls owns the hosted controls. Signals wired here must pass
 * notificationsOn before a handler hears of them. EndDialog records the result and closes the
 * dialog itself only inside exec.
 */
#include "ui/DialogBase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <mutex>

#include "ui/ComboWidget.h"
#include "ui/DialogUnits.h"
#include "ui/FontForFace.h"
#include "ui/MessageBox.h"
#include "ui/PostedMessageEvent.h"
#include "ui/Resources.h"

namespace plat {
namespace {

// registerControl puts the id on the widget under this name; eventFilter and keyPressEvent read it
// back to tell registered controls from other widgets.
constexpr const char* kIdProperty = "kelvastId";

// Guards g_failureHandler, which all dialogs share.
std::mutex g_failureMutex;
DialogBase::ControlFailureHandler g_failureHandler;

// Static texts show '&' as a mnemonic mark: a single one disappears, "&&" stands for '&'.
QString staticText(const QString& text) {
  // "&Save && exit" becomes "Save & exit"; a lone '&' at the end is dropped as well.
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

Qt::Alignment horizontalAlignment(uint32_t style) {
  if (style & SS_CENTER) return Qt::AlignHCenter;
  if (style & SS_RIGHT) return Qt::AlignRight;
  return Qt::AlignLeft;
}

bool isEditWidget(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) != nullptr || qobject_cast<const QPlainTextEdit*>(w) != nullptr;
}

}  // namespace

DialogBase::DialogBase(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_handle(std::make_shared<WindowHandle>()) {}

DialogBase::~DialogBase() {
  // Detached first, so that holders of the handle no longer reach a dialog that is being taken
  // apart.
  m_handle->Detach();
  while (m_waitCursors > 0) EndWaitCursor();
}

// ---- runs -------------------------------------------------------------------------------------

void DialogBase::SetControlFailureHandler(ControlFailureHandler handler) {
  std::lock_guard lock(g_failureMutex);
  g_failureHandler = std::move(handler);
}

void DialogBase::reportControlFailures() {
  if (m_controlFailures.empty()) return;
  ControlFailureHandler handler;
  {
    std::lock_guard lock(g_failureMutex);
    // The handler is copied under the lock and called outside it, so it may itself set another
    // handler without a deadlock.
    handler = g_failureHandler;
  }
  if (handler) handler(*this, m_controlFailures);
}

bool DialogBase::beginRun() {
  // What the last run left is cleared, since an old end request would make DoModal skip exec at
  // once.
  m_endRequested = false;
  m_endCode = 0;
  m_controlFailures.clear();
  // Template id 0 means there is nothing to build and the dialog uses the widgets given to
  // AddControl. If building fails, the half-built controls are removed before the failures are
  // reported, and the run does not start.
  if (m_templateId != 0 && !buildFromTemplate()) {
    clearTemplateControls();
    reportControlFailures();
    return false;
  }
  // The handle is tied to this dialog only once building has succeeded; endRun detaches it and
  // puts an empty one in its place.
  m_handle = std::make_shared<WindowHandle>(this);
  m_running = true;
  return true;
}

void DialogBase::endRun() {
  m_running = false;
  // Timers end with the run, so none of them can fire into a dialog that has been closed.
  // deleteLater is used because a run may be ended from within a timer's own timeout.
  for (auto& [id, timer] : m_timers) {
    timer->stop();
    timer->deleteLater();
  }
  m_timers.clear();
  m_handle->Detach();
  m_handle = std::make_shared<WindowHandle>();
  while (m_waitCursors > 0) EndWaitCursor();
  // Called last, when the timers, the handle and the wait cursors of the run are already gone and
  // m_running is false.
  OnDestroy();
}

// Returns the code given to EndDialog, or -1 when the dialog is already running or could not be
// built.
int DialogBase::DoModal() {
  if (m_running) return -1;
  if (!beginRun()) return -1;
  OnInitDialog();
  RefreshControlColors();
  int code = m_endCode;
  // OnInitDialog may already have called EndDialog; the dialog is then never shown and its code is
  // returned directly.
  if (!m_endRequested) {
    m_inExec = true;
    code = exec();
    m_inExec = false;
    // A code given to EndDialog takes precedence over what exec returned.
    if (m_endRequested) code = m_endCode;
  }
  hide();
  endRun();
  return code;
}

// Starts a run without waiting for its end, so it returns while the dialog is open. The caller
// ends the run with DestroyWindow. A second call during a run changes nothing and returns true.
bool DialogBase::Create() {
  if (m_running) return true;
  if (!beginRun()) return false;
  OnInitDialog();
  RefreshControlColors();
  if (!m_endRequested) show();
  return true;
}

void DialogBase::DestroyWindow() {
  if (!m_running) return;
  hide();
  endRun();
}

void DialogBase::EndDialog(int code) {
  m_endRequested = true;
  m_endCode = code;
  // Outside exec there is no loop to leave: in OnInitDialog the request is picked up by DoModal or
  // Create afterwards, and a dialog shown by Create stays until DestroyWindow.
  if (m_inExec) done(code);
}

// Event type 0 stands for all types, but only events posted to this dialog itself are delivered,
// not those of its child widgets.
void DialogBase::PumpWaitingMessages() { QCoreApplication::sendPostedEvents(this, 0); }

void DialogBase::PumpPostedMessages() {
  // Delivers just the posted messages and leaves other events, such as deferred deletes, in the
  // queue.
  QCoreApplication::sendPostedEvents(this, PostedMessageEvent::EventType());
}

void DialogBase::SetWindowText(const QString& text) { setWindowTitle(text); }
QString DialogBase::GetWindowText() const { return windowTitle(); }

// ---- building ---------------------------------------------------------------------------------

void DialogBase::clearTemplateControls() {
  // The hosted controls go first. Should one take its widget with it, the QPointer in
  // m_templateWidgets becomes null and the delete below does nothing, so no widget is deleted
  // twice.
  for (auto& [id, control] : m_controls) control.reset();
  m_controls.clear();
  for (QPointer<QWidget>& w : m_templateWidgets) delete w.data();
  m_templateWidgets.clear();
  // Entries whose widget is gone are dropped; widgets from AddControl are still alive and keep
  // their ids for the next run.
  for (auto it = m_items.begin(); it != m_items.end();) {
    it = it->second.isNull() ? m_items.erase(it) : std::next(it);
  }
  std::erase_if(m_order, [this](int id) { return m_items.count(id) == 0; });
  m_defaultId = IDOK;
}

// Creates the template's items in order, sizes them in dialog units of the template's font and
// registers them by id. Returns false when the template is missing or an item could not be
// created; beginRun then clears what was made.
bool DialogBase::buildFromTemplate() {
  clearTemplateControls();
  const std::optional<DialogTemplate> t = Resources::LoadDialog(m_templateId);
  if (!t) return false;
  m_building = true;
  // The font comes before the geometry because DialogUnits derives its scale from it.
  const QFont font = FontForFacePoints(t->fontFace, t->fontPoints);
  setFont(font);
  const DialogUnits du(font);
  setWindowTitle(t->caption);
  if (!t->titleBar) setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(du.MapX(t->width), du.MapY(t->height));

  std::vector<QGroupBox*> groups;
  bool first = true;
  bool ok = true;
  for (const DialogItem& item : t->items) {
    bool failed = false;
    QWidget* w = createItem(item, failed);
    if (failed) {
      ok = false;
      // Every control that cannot be created is named, not only the first.
      if (item.kind == ItemClass::ActiveX) continue;
      break;
    }
    m_templateWidgets.emplace_back(w);
    QRect r = du.MapDialogRect(item.rect);
    // A combo box takes the height its closed field needs, not the height in the template.
    if (qobject_cast<QComboBox*>(w) != nullptr) r.setHeight(w->sizeHint().height());
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && item.kind == ItemClass::Picture) {
      // A picture is shown at the size of its bitmap, with the template giving only its position.
      if (!label->pixmap().isNull()) r.setSize(label->pixmap().size());
    }
    w->setGeometry(r);
    w->setEnabled(!(item.style & WS_DISABLED));
    w->setVisible(item.visible);
    if (auto* g = qobject_cast<QGroupBox*>(w)) groups.push_back(g);
    // The first item opens a group even without WS_GROUP, so radio buttons at the top have one.
    const bool groupStart = first || (item.style & WS_GROUP);
    first = false;
    if (item.id != -1) registerControl(item.id, w, groupStart);
    else if (groupStart) ++m_groupCounter;
  }
  // Group boxes frame the controls drawn over them.
  for (QGroupBox* g : groups) g->lower();
  m_building = false;
  return ok;
}

QWidget* DialogBase::createItem(const DialogItem& item, bool& failed) {
  switch (item.kind) {
    case ItemClass::Static: {
      auto* label = new QLabel(staticText(item.text), this);
      label->setAlignment(horizontalAlignment(item.style) | Qt::AlignTop);
      // Left-aligned text wraps in any case. Centred or right-aligned text wraps only when its box
      // is higher than 12 dialog units: a height of 8 stays on one line, 24 wraps.
      label->setWordWrap(!(item.style & (SS_CENTER | SS_RIGHT)) || item.rect.height() > 12);
      if (item.style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return label;
    }
    case ItemClass::Edit: {
      if (item.style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(item.text, this);
        edit->setReadOnly(item.style & ES_READONLY);
        return edit;
      }
      auto* edit = new QLineEdit(item.text, this);
      edit->setAlignment(horizontalAlignment(item.style) | Qt::AlignVCenter);
      edit->setReadOnly(item.style & ES_READONLY);
      if (item.style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
      if (item.style & ES_NUMBER) {
        // The pattern also matches an empty text, so the field can be cleared.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
      }
      return edit;
    }
    case ItemClass::PushButton: {
      auto* button = new QPushButton(item.text, this);
      // With Qt's auto-default on, a button that takes the focus would become the default; here
      // the template alone decides.
      button->setAutoDefault(false);
      if (item.style & BS_DEFPUSHBUTTON) {
        button->setDefault(true);
        // keyPressEvent uses this id for Enter. clearTemplateControls sets it back to IDOK, which
        // holds when no button carries the style.
        m_defaultId = item.id;
      }
      return button;
    }
    case ItemClass::CheckBox: return new QCheckBox(item.text, this);
    case ItemClass::RadioButton: {
      auto* radio = new QRadioButton(item.text, this);
      radio->setAutoExclusive(false);  // groups follow the template, not the parent
      return radio;
    }
    case ItemClass::GroupBox: return new QGroupBox(item.text, this);
    case ItemClass::ComboDropList:
    case ItemClass::ComboDropDown: {
      auto* combo = new ComboWidget(this);
      if (item.kind == ItemClass::ComboDropDown) {
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
      }
      // Read by ComboBox::AddString, which then looks for the place in order instead of appending.
      combo->setProperty("kelvastSorted", (item.style & CBS_SORT) != 0);
      return combo;
    }
    case ItemClass::ListBox: return new QListWidget(this);
    case ItemClass::Progress: {
      auto* bar = new QProgressBar(this);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      ProgressCtrl::SetRestLook(bar);
      return bar;
    }
    case ItemClass::Picture: {
      auto* label = new QLabel(this);
      bool isNumber = false;
      const int bitmapId = item.text.toInt(&isNumber);
      // The item's text must be the bitmap's number; with any other text, or a bitmap that does
      // not load, the label stays empty.
      if (isNumber) {
        const QImage image = Resources::LoadBitmap(bitmapId);
        if (!image.isNull()) label->setPixmap(QPixmap::fromImage(image));
      }
      return label;
    }
    case ItemClass::ActiveX: {
      ControlInitRecord init;
      init.bytes = item.initData;
      ControlFailure failure;
      std::unique_ptr<Control> control = CreateControl(item.clsid, this, init, &failure);
      if (!control || control->Widget() == nullptr) {
        // A control that was created but has no widget left no reason of its own, so one is filled
        // in for the report.
        if (failure.reason == ControlFailure::Reason::kNone) {
          failure = ControlFailure{ControlFailure::Reason::kModuleRefused, item.clsid, {}, "no widget"};
        }
        m_controlFailures.push_back(std::move(failure));
        failed = true;
        return nullptr;
      }
      QWidget* w = control->Widget();
      if (w->parentWidget() != this) w->setParent(this);
      const int id = item.id;
      // The sink holds the id rather than the control, and events that come while notifications
      // are off are dropped.
      control->SetEventSink([this, id](int32_t dispid) {
        if (notificationsOn()) OnControlEvent(id, dispid);
      });
      // Ownership passes to m_controls; moving the control does not change the widget pointer
      // fetched above.
      m_controls[id] = std::move(control);
      return w;
    }
  }
  failed = true;
  return nullptr;
}

// Registers a widget made by code under an id. It becomes a child of the dialog only if it has no
// parent yet, so a widget inside another container stays there. The first control registered
// always opens a group.
void DialogBase::AddControl(int id, QWidget* widget, bool groupStart) {
  if (widget == nullptr) return;
  if (widget->parentWidget() == nullptr) widget->setParent(this);
  if (auto* radio = qobject_cast<QRadioButton*>(widget)) radio->setAutoExclusive(false);
  if (auto* button = qobject_cast<QPushButton*>(widget)) button->setAutoDefault(false);
  registerControl(id, widget, groupStart || m_order.empty());
}

void DialogBase::registerControl(int id, QWidget* widget, bool groupStart) {
  if (groupStart) ++m_groupCounter;
  m_items[id] = widget;
  m_order.push_back(id);
  widget->setProperty(kIdProperty, id);
  // Radio buttons remember the counter's value, so those registered between two group starts share
  // a number and radioClicked can clear the others.
  if (qobject_cast<QRadioButton*>(widget) != nullptr) m_radioGroup[id] = m_groupCounter;
  wire(id, widget);
}

// Connects a widget by its type. The radio button test must come before that for QAbstractButton,
// its base class, or the group would not be handled. textChanged also fires when code sets the
// text, whereas a combo box's activated signal comes only from the user.
void DialogBase::wire(int id, QWidget* w) {
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    connect(edit, &QLineEdit::textChanged, this, [this, id] {
      if (notificationsOn()) OnCommand(id, EN_CHANGE);
    });
    edit->installEventFilter(this);
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    connect(text, &QPlainTextEdit::textChanged, this, [this, id] {
      if (notificationsOn()) OnCommand(id, EN_CHANGE);
    });
    text->installEventFilter(this);
  } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    connect(radio, &QAbstractButton::clicked, this, [this, id] { radioClicked(id); });
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    connect(button, &QAbstractButton::clicked, this, [this, id] { dispatchCommand(id, BN_CLICKED); });
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    connect(combo, &QComboBox::activated, this, [this, id] { dispatchCommand(id, CBN_SELCHANGE); });
  } else if (auto* list = qobject_cast<QListWidget*>(w)) {
    connect(list, &QListWidget::itemSelectionChanged, this, [this, id] { dispatchCommand(id, LBN_SELCHANGE); });
  }
}

void DialogBase::dispatchCommand(int id, int code) {
  // The switch is tested before OnOK and OnCancel too, so a click cannot end the dialog while
  // notifications are off.
  if (!notificationsOn()) return;
  if (code == BN_CLICKED && id == IDOK) {
    OnOK();
  } else if (code == BN_CLICKED && id == IDCANCEL) {
    OnCancel();
  } else {
    OnCommand(id, code);
  }
}

void DialogBase::radioClicked(int id) {
  auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
  if (radio == nullptr) return;
  // With auto-exclusive off, Qt has just toggled the button, so a click on a checked one would
  // have left the group with none.
  radio->setChecked(true);  // a click never clears a radio button
  const int group = m_radioGroup[id];
  for (const auto& [other, g] : m_radioGroup) {
    if (other != id && g == group) {
      // setChecked emits no clicked signal, so clearing the others does not lead back into
      // radioClicked.
      if (auto* r = qobject_cast<QRadioButton*>(GetDlgItem(other))) r->setChecked(false);
    }
  }
  dispatchCommand(id, BN_CLICKED);
}

// ---- controls ---------------------------------------------------------------------------------

QWidget* DialogBase::GetDlgItem(int id) const {
  auto it = m_items.find(id);
  // The QPointer gives null when the widget has been deleted, so callers see the same answer as
  // for an unknown id.
  return it == m_items.end() ? nullptr : it->second.data();
}

Control* DialogBase::GetControl(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second.get();
}

// Sets the text in the way the widget's type needs; an unknown id is ignored. On an edit this
// raises EN_CHANGE when the text differs and notifications are on. A combo box takes it only if it
// is editable.
void DialogBase::SetDlgItemText(int id, const QString& text) {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(text);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    plain->setPlainText(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(staticText(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    ComboBox(combo).SetWindowText(text);
  } else {
    w->setWindowTitle(text);
  }
}

QString DialogBase::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return QString();
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
  // A label returns the text without its mnemonic marks, so "&Name" set earlier is read back as
  // "Name"; buttons and group boxes keep the '&'.
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  return w->windowTitle();
}

void DialogBase::SetDlgItemInt(int id, int value, bool isSigned) {
  // Unsigned display shows the same 32 bits: -1 appears as 4294967295.
  SetDlgItemText(id, isSigned ? QString::number(value) : QString::number(static_cast<unsigned>(value)));
}

// Reads the control's text as a whole number, ignoring blanks around it. Text that does not parse
// gives 0, so only ok tells a bad field from a real zero.
int DialogBase::GetDlgItemInt(int id, bool* ok, bool isSigned) const {
  const QString text = GetDlgItemText(id).trimmed();
  bool good = false;
  int value = 0;
  if (isSigned) {
    value = text.toInt(&good);
  } else if (!text.startsWith('-') && !text.startsWith('+')) {
    // A value above INT_MAX comes back as a negative int: "4294967295" gives -1, and the caller
    // converts it back to unsigned.
    value = static_cast<int>(text.toUInt(&good));
  }
  if (ok != nullptr) *ok = good;
  return good ? value : 0;
}

void DialogBase::EnableWindow(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

bool DialogBase::IsWindowEnabled(int id) const {
  QWidget* w = GetDlgItem(id);
  return w != nullptr && w->isEnabled();
}

void DialogBase::ShowWindow(int id, int cmdShow) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(cmdShow != SW_HIDE);
}

void DialogBase::GotoDlgCtrl(int id) {
  if (QWidget* w = GetDlgItem(id)) w->setFocus(Qt::OtherFocusReason);
}

void DialogBase::SetDlgItemFont(int id, const QFont& font) {
  QWidget* w = GetDlgItem(id);
  if (w == nullptr) return;
  w->setFont(font);
  auto* combo = qobject_cast<QComboBox*>(w);
  if (combo == nullptr) return;
  // A combo box's selection field takes the height its font needs, as the window system's own
  // does: a larger face would otherwise show only the middle of its letters.
  combo->resize(combo->width(), combo->sizeHint().height());
  // Entries wider than the field are drawn narrower (down to 60 %) rather than cut off.
  int widest = 0;
  const QFontMetrics metrics(font);
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(combo->itemText(i)));
  // What the size hint needs beyond the widest entry is taken as frame and arrow. With width 150,
  // hint 180 and widest entry 150 that is 30, so 120 is left for text and the stretch becomes 80.
  // Only entries present now are measured, so the box should be filled first.
  const int room = combo->width() - (combo->sizeHint().width() - widest);
  if (widest > 0 && room > 0 && widest > room) {
    QFont narrow = font;
    narrow.setStretch(std::max(60, 100 * room / widest));
    combo->setFont(narrow);
  }
}

void DialogBase::LimitText(int id, int chars) {
  QWidget* w = GetDlgItem(id);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setMaxLength(chars > 0 ? chars : 32767);
  if (auto* combo = qobject_cast<QComboBox*>(w)) ComboBox(combo).LimitText(chars);
}

void DialogBase::CheckDlgButton(int id, int check) {
  if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)); button != nullptr && button->isCheckable()) {
    // Any check value other than 0 counts as checked. No clicked signal follows, so OnCommand is
    // not called.
    button->setChecked(check != 0);
  }
}

int DialogBase::IsDlgButtonChecked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  return button != nullptr && button->isCheckable() && button->isChecked() ? 1 : 0;
}

void DialogBase::CheckRadioButton(int first, int last, int check) {
  // A check id outside the range clears the whole range.
  for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? 1 : 0);
}

int DialogBase::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id) {
    if (IsDlgButtonChecked(id)) return id;
  }
  return 0;
}

// A missing id or a widget of another type gives an empty ComboBox, whose calls then fail quietly.
ComboBox DialogBase::Combo(int id) const { return ComboBox(qobject_cast<QComboBox*>(GetDlgItem(id))); }

ProgressCtrl DialogBase::Progress(int id) const {
  return ProgressCtrl(qobject_cast<QProgressBar*>(GetDlgItem(id)));
}

bool DialogBase::SetPicture(int id, int bitmapId) {
  auto* label = qobject_cast<QLabel*>(GetDlgItem(id));
  const QImage image = Resources::LoadBitmap(bitmapId);
  // Both are tested before anything changes, so on false the old picture stays.
  if (label == nullptr || image.isNull()) return false;
  label->setPixmap(QPixmap::fromImage(image));
  label->resize(image.size());
  return true;
}

// ---- colours ----------------------------------------------------------------------------------

void DialogBase::SetControlColors(int id, const QColor& background, const QColor& text) {
  if (background.isValid()) {
    m_colors[id] = {background, text};
  } else {
    m_colors.erase(id);
  }
  // Before a run the colours are only stored; RefreshControlColors applies them after
  // OnInitDialog.
  if (QWidget* w = GetDlgItem(id); w != nullptr && m_running) applyColors(id, w);
}

bool DialogBase::OnCtlColor(int id, QColor& background, QColor& text) {
  auto it = m_colors.find(id);
  if (it == m_colors.end()) return false;
  background = it->second.first;
  text = it->second.second;
  return true;
}

void DialogBase::RefreshControlColors() {
  for (const auto& [id, w] : m_items) {
    if (w) applyColors(id, w);
  }
}

// Asks OnCtlColor for the control's colours and writes them into its palette, or takes them off
// again when it returns false.
void DialogBase::applyColors(int id, QWidget* w) {
  QColor background;
  QColor text;
  if (!OnCtlColor(id, background, text)) {
    // m_coloured names the controls that were given colours here, so a palette set elsewhere on
    // another control is not reset.
    if (m_coloured.erase(id) != 0) {
      w->setPalette(QPalette());
      w->setAutoFillBackground(false);
    }
    return;
  }
  QPalette pal = w->palette();
  // All three groups are set, so the colours stay when the window is inactive or the control
  // disabled.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    if (isEditWidget(w) || qobject_cast<QComboBox*>(w) != nullptr) {
      pal.setColor(group, QPalette::Base, background);
      pal.setColor(group, QPalette::Text, text);
      // A drop-down list's closed field is drawn as a button: it takes the same colours.
      if (qobject_cast<QComboBox*>(w) != nullptr) {
        pal.setColor(group, QPalette::Button, background);
        pal.setColor(group, QPalette::ButtonText, text);
      }
    } else {
      pal.setColor(group, QPalette::Window, background);
      pal.setColor(group, QPalette::WindowText, text);
      pal.setColor(group, QPalette::Button, background);
      pal.setColor(group, QPalette::ButtonText, text);
    }
  }
  w->setPalette(pal);
  // Edits paint their own Base background; the others need this to fill theirs.
  if (!isEditWidget(w)) w->setAutoFillBackground(true);
  m_coloured.insert(id);
}

// ---- timers, data, cursor ---------------------------------------------------------------------

void DialogBase::SetTimer(int id, int milliseconds) {
  auto it = m_timers.find(id);
  QTimer* timer;
  if (it == m_timers.end()) {
    timer = new QTimer(this);
    m_timers[id] = timer;
    connect(timer, &QTimer::timeout, this, [this, id] {
      if (m_timers.count(id) != 0) OnTimer(id);
    });
  } else {
    timer = it->second;
  }
  timer->start(std::max(0, milliseconds));
}

void DialogBase::KillTimer(int id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return;
  QTimer* timer = it->second;
  m_timers.erase(it);
  timer->stop();
  timer->deleteLater();  // it may be the one whose timeout is running now
}

// Runs DoDataExchange in one direction and turns its Failure exception into false. Other
// exceptions pass through.
bool DialogBase::UpdateData(bool saveAndValidate) {
  DataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(dx);
  } catch (const DataExchange::Failure&) {
    return false;
  }
  return true;
}

void DialogBase::BeginWaitCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ++m_waitCursors;
}

void DialogBase::EndWaitCursor() {
  // The count keeps calls paired: without this test a surplus call would take off an override
  // cursor set elsewhere in the program.
  if (m_waitCursors == 0) return;
  QApplication::restoreOverrideCursor();
  --m_waitCursors;
}

void DialogBase::MessageBeep(unsigned type) { plat::MessageBeep(type); }

int DialogBase::MessageBox(const QString& text, const QString& caption, unsigned style) {
  return plat::MessageBox(this, text, caption, style);
}

// ---- default handlers and events ----------------------------------------------------------------

bool DialogBase::OnInitDialog() {
  // DoModal and Create ignore the result of OnInitDialog, so what matters here is that the members
  // reach the controls.
  UpdateData(false);
  return true;
}

void DialogBase::OnOK() {
  // If a field is refused the dialog stays open, with the focus on that field.
  if (UpdateData(true)) EndDialog(IDOK);
}

void DialogBase::OnCancel() { EndDialog(IDCANCEL); }

void DialogBase::OnClose() { OnCancel(); }

bool DialogBase::event(QEvent* e) {
  if (e->type() == PostedMessageEvent::EventType()) {
    auto* message = static_cast<PostedMessageEvent*>(e);
    // Once the dialog has been told to end, what was still waiting for it is dropped (its block
    // freed with the event), never handled: a late reply must not act on a dialog that is closing.
    if (m_endRequested) return true;
    message->MarkDelivered();  // from here on the block is the handler's
    OnMessage(message->Message(), message->WParam(), message->LParam());
    return true;
  }
  return QDialog::event(e);
}

void DialogBase::keyPressEvent(QKeyEvent* e) {
  // Enter on the number pad carries KeypadModifier, so that one is masked out; with Shift, Ctrl or
  // Alt the key goes to QDialog.
  if (!m_running || (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QDialog::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Escape:
      // OnCancel is called in place of QDialog's own reject, so Escape takes the same way as the
      // Cancel button.
      if (notificationsOn()) OnCancel();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A push button with the focus is pressed; otherwise the default button's command.
      if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
          focused != nullptr && focused->property(kIdProperty).isValid()) {
        if (focused->isEnabled()) focused->click();
        return;
      }
      // A disabled default button only beeps. If no widget has the default id, the command is
      // still sent, so Enter reaches OnOK in a dialog without an OK button. A hosted control under
      // that id gets nothing.
      QWidget* def = GetDlgItem(m_defaultId);
      if (auto* button = qobject_cast<QAbstractButton*>(def)) {
        if (button->isEnabled()) button->click();
        else MessageBeep(0);
      } else if (def == nullptr || m_controls.count(m_defaultId) == 0) {
        dispatchCommand(m_defaultId, BN_CLICKED);
      }
      return;
    }
    default: QDialog::keyPressEvent(e);
  }
}

void DialogBase::closeEvent(QCloseEvent* e) {
  if (!m_running) {
    QDialog::closeEvent(e);
    return;
  }
  // During a run Qt must not close the window by itself; OnClose decides, and by default it leads
  // to OnCancel and EndDialog.
  e->ignore();
  if (notificationsOn()) OnClose();
}

// Reports focus changes of the edits, on which wire installs this filter. The event is then passed
// on, so the edit still handles it.
bool DialogBase::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut || e->type() == QEvent::FocusIn) {
    const QVariant id = watched->property(kIdProperty);
    if (id.isValid() && notificationsOn()) OnCommand(id.toInt(), e->type() == QEvent::FocusOut ? EN_KILLFOCUS : EN_SETFOCUS);
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace plat
