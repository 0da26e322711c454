#pragma once
// Message boxes with the Windows button sets, icons and results, through one function that tests
// can answer without showing anything.
#include <QString>
#include <functional>

#include "ui/UiTypes.h"

class QWidget;

namespace plat {

struct MessageBoxCall {
  QWidget* parent = nullptr;
  QString text;
  QString caption;  // as shown: a null caption has become the program's title
  unsigned style = MB_OK;
};

using MessageBoxHook = std::function<int(const MessageBoxCall&)>;

// Shows a modal box and returns IDOK ... IDNO. A null caption (QString()) shows the program's
// title; an empty one ("") shows an empty title. Closing the box with Esc or its close button
// answers IDCANCEL where the set has Cancel, IDOK for MB_OK. Once a lost display is ending the
// program (SessionEnd), nothing is shown and the answer is that of a box closed without a choice
// (IDCANCEL, else IDNO, IDABORT or IDOK).
int MessageBox(QWidget* parent, const QString& text, const QString& caption = QString(),
               unsigned style = MB_OK);

// While a hook is set, MessageBox hands it every call and returns its answer; an empty hook
// restores the real box. Returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// The system's alert sound.
void MessageBeep(unsigned type = 0);

}  // namespace plat
