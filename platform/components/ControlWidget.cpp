/*
 * Paints nothing until a handler is set, and takes a left-button release inside the widget as the
 * click, so a press dragged off and released outside emits nothing.
 */
#include "components/ControlWidget.h"

#include <QMouseEvent>
#include <QPainter>

namespace plat {

ControlWidget::ControlWidget(QWidget* parent, QSize preferredSize)
    : QWidget(parent), m_preferred(preferredSize) {
  if (preferredSize.isValid()) resize(preferredSize);
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (!m_paint) return;
  QPainter painter(this);
  m_paint(painter, rect());
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace plat
