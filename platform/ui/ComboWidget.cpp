#include "ui/ComboWidget.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "ui/FontForFace.h"
#include "ui/WindowPlacement.h"

namespace plat {
namespace {

// Draws each entry of the dropped list as the list's font can draw it.
class EntryDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = TextForFont(option->font, option->text);
  }
};

}  // namespace

ComboWidget::ComboWidget(QWidget* parent) : QComboBox(parent) {}

void ComboWidget::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  if (currentIndex() < 0 && !placeholderText().isEmpty()) {
    option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
    option.currentText = placeholderText();
  }
  option.currentText = TextForFont(font(), option.currentText);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ComboWidget::changeEvent(QEvent* event) {
  QComboBox::changeEvent(event);
  if (event->type() == QEvent::FontChange) useFontForEntries();
}

void ComboWidget::useFontForEntries() {
  // Only a font that lacks letters needs the entries redrawn; the others keep the style's look.
  const bool lcd = IsLcdFont(font());
  const bool ours = dynamic_cast<EntryDelegate*>(itemDelegate()) != nullptr;
  if (lcd && !ours) setItemDelegate(new EntryDelegate(this));
}

void ComboWidget::showPopup() {
  QComboBox::showPopup();
  QWidget* list = view() != nullptr ? view()->window() : nullptr;
  if (list == nullptr || list == window() || !list->isVisible()) return;
  const std::optional<QPoint> real = WindowSystemOrigin(*window());
  if (!real) return;
  // Qt placed the list from its own idea of where the window is; move it by what that idea is off.
  const QPoint off = *real - window()->mapToGlobal(QPoint(0, 0));
  if (off.isNull()) return;
  QRect placed = list->geometry().translated(off);
  const QPoint fieldTop = *real + mapTo(window(), QPoint(0, 0));
  if (const QScreen* screen = QGuiApplication::screenAt(fieldTop)) {
    const QRect room = screen->availableGeometry();
    // Under the field when it fits there, else above it; never off the screen's sides.
    if (placed.bottom() > room.bottom() && fieldTop.y() - placed.height() >= room.top())
      placed.moveBottom(fieldTop.y() - 1);
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.left() < room.left()) placed.moveLeft(room.left());
  }
  list->move(placed.topLeft());
}

}  // namespace plat
