/*
 * Answers a message box call in one of three ways, tried in order: the closed-box answer once the
 * session has ended, the hook if one is set, and otherwise a modal QMessageBox. buttonsFor is the
 * table behind all button handling: it gives the buttons to show, the order in which the default
 * is counted and the result id for the button clicked. The hook is shared by all callers and
 * guarded by g_hookMutex.
 */
#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>
#include <utility>
#include <vector>

#include "ui/Resources.h"
#include "ui/SessionEnd.h"

namespace plat {
namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

struct ButtonSpec {
  int result;
  QMessageBox::StandardButton button;
};

std::vector<ButtonSpec> buttonsFor(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, QMessageBox::Abort}, {IDRETRY, QMessageBox::Retry}, {IDIGNORE, QMessageBox::Ignore}};
    case MB_YESNOCANCEL:
      return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
    case MB_YESNO: return {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
    case MB_RETRYCANCEL: return {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
    // Also catches types not listed above, so the list is never empty; specs[0] in MessageBox
    // relies on that.
    default: return {{IDOK, QMessageBox::Ok}};
  }
}

QMessageBox::Icon iconFor(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box closed without a choice: Cancel where the set has it, else No, Abort or OK.
int ClosedAnswer(unsigned style) {
  const std::vector<ButtonSpec> specs = buttonsFor(style);
  for (int answer : {IDCANCEL, IDNO, IDABORT}) {
    for (const ButtonSpec& spec : specs) {
      if (spec.result == answer) return answer;
    }
  }
  return IDOK;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lock(g_hookMutex);
  // Old and new hook change places under one lock, so the caller can put back exactly what it
  // replaced.
  return std::exchange(g_hook, std::move(hook));
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned style) {
  // The display is gone: nothing can be shown, and nobody would answer.
  if (SessionEnd::Ended()) return ClosedAnswer(style);
  MessageBoxCall call{parent, text, caption.isNull() ? Resources::AppTitle() : caption, style};
  MessageBoxHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    // Copied under the lock and called after its release, so a hook may itself call MessageBox or
    // SetMessageBoxHook without deadlock.
    hook = g_hook;
  }
  if (hook) return hook(call);

  QMessageBox box(iconFor(style), call.caption, text, QMessageBox::NoButton, parent);
  const std::vector<ButtonSpec> specs = buttonsFor(style);
  for (const ButtonSpec& spec : specs) box.addButton(spec.button);
  // The default button's index sits from bit 8 up: 0x100 gives 1, the second button. An index
  // beyond the set falls back to the first.
  size_t defIndex = (style & MB_DEFMASK) >> 8;
  if (defIndex >= specs.size()) defIndex = 0;
  box.setDefaultButton(specs[defIndex].button);
  // Esc answers Cancel where there is one; a lone OK answers to Esc too.
  for (const ButtonSpec& spec : specs) {
    if (spec.result == IDCANCEL) box.setEscapeButton(spec.button);
  }
  if (specs.size() == 1) box.setEscapeButton(specs[0].button);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const ButtonSpec& spec : specs) {
    if (clicked == box.button(spec.button)) return spec.result;
  }
  // No button of the set was recorded as clicked, so there is no spec to take the answer from.
  return specs.size() == 1 ? IDOK : IDCANCEL;
}

void MessageBeep(unsigned) { QApplication::beep(); }

}  // namespace plat
