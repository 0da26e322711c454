#pragma once
// The window of a drawn control: it paints through the handler its control gives it and reports
// a left click. The control owns the widget and outlives every call of the handlers.
#include <QWidget>
#include <functional>

class QPainter;

namespace plat {

class ControlWidget : public QWidget {
  Q_OBJECT
 public:
  using PaintHandler = std::function<void(QPainter& painter, const QRect& bounds)>;

  ControlWidget(QWidget* parent, QSize preferredSize);
  void SetPaintHandler(PaintHandler handler) { m_paint = std::move(handler); }
  QSize sizeHint() const override { return m_preferred; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PaintHandler m_paint;
  QSize m_preferred;
};

}  // namespace plat
