#pragma once
// The drop-down list of the dialogs. Two things the window system's own list does that Qt's needs
// help with:
// - Its entries are drawn as the list's font can draw them (TextForFont): an LCD list shows
//   "RELÈ" in its segment letters, not with one letter of another face. The entries themselves
//   are kept as given.
// - Its dropped list opens under the field, where the window really is on the screen. Under some
//   window managers Qt keeps a stale place for a window without a title bar and would open the
//   list there; the place is asked of the window system itself.
#include <QComboBox>

namespace plat {

class ComboWidget : public QComboBox {
 public:
  explicit ComboWidget(QWidget* parent = nullptr);

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void useFontForEntries();
};

}  // namespace plat
