/*
 * Paints a horizontal bar whose fill and optional zero mark are stored in twips and turned into
 * pixels only while painting. The setters just store the value and call update(), so paintEvent,
 * run later by Qt, draws from whatever both fields hold by then.
 */
#include "ThermometerBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

ThermometerBar::ThermometerBar(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
}

QSize ThermometerBar::sizeHint() const {
  // 9675 / 15 gives 645 pixels; the extra 4 are the side margins that paintEvent takes off again,
  // so a full fill covers the track exactly.
  return QSize(static_cast<int>(kFullWidthTwips / kTwipsPerPixel) + 4, 26);
}

void ThermometerBar::SetWidthTwips(double twips) {
  m_twips = twips;
  update();
}

void ThermometerBar::SetZeroMark(double twips) {
  m_zero = twips;
  update();
}

void ThermometerBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QRect track(2, 4, width() - 4, height() - 8);
  p.fillRect(rect(), palette().window());
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(track.adjusted(-1, -1, 0, 0));
  const double clamped = std::clamp(m_twips, 0.0, kFullWidthTwips);
  // Adding 0.5 rounds to the nearest pixel: 100 twips are 6.67 pixels and fill 7.
  const int fill = static_cast<int>(clamped / kTwipsPerPixel + 0.5);
  if (fill > 0) {
    // The gradient spans the track and not the fill, so a given spot keeps its colour however long
    // the fill is.
    QLinearGradient g(track.left(), 0, track.right(), 0);
    g.setColorAt(0.0, QColor(40, 90, 220));
    g.setColorAt(0.35, QColor(40, 190, 90));
    g.setColorAt(0.7, QColor(240, 200, 40));
    g.setColorAt(1.0, QColor(220, 40, 30));
    p.fillRect(QRect(track.left(), track.top(), std::min(fill, track.width()), track.height()), g);
  }
  // Scale ticks every tenth of the track.
  p.setPen(QColor(200, 200, 200));
  for (int i = 1; i < 10; ++i) {
    const int x = track.left() + track.width() * i / 10;
    p.drawLine(x, track.bottom() - 4, x, track.bottom());
  }
  if (m_zero >= 0) {
    const int x = track.left() + static_cast<int>(m_zero / kTwipsPerPixel + 0.5);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(x, track.top() - 3, x, track.bottom() + 3);
  }
}
