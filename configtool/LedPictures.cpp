/*
 * Paints the form's small images at run time, so no image files are loaded. Each function stands
 * alone: it fills a new pixmap with transparency, paints from the back layer to the front and
 * returns the result, keeping nothing between calls.
 */
#include "LedPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QPixmap LedPictures::Lamp(const QColor& colour, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // With size 24 the circle spans 1.5 to 22.5; half of the 1.5 wide outline lies outside it and
  // still fits the pixmap.
  const QRectF r(1.5, 1.5, size - 3, size - 3);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  // The bright centre sits up and left of the middle, at (8.4, 8.4) for size 24, which makes the
  // lamp look round.
  QRadialGradient g(r.center() - QPointF(size * 0.15, size * 0.15), size * 0.6);
  g.setColorAt(0, colour.lighter(180));
  g.setColorAt(0.5, colour);
  g.setColorAt(1, colour.darker(170));
  p.setBrush(g);
  p.drawEllipse(r);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 110));
  p.drawEllipse(QRectF(size * 0.28, size * 0.2, size * 0.28, size * 0.2));
  return pm;
}

QPixmap LedPictures::Flag(int language) {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const QRect area(0, 6, 32, 20);
  if (language == 1) {
    p.fillRect(QRect(0, 6, 11, 20), QColor(0, 146, 70));
    p.fillRect(QRect(11, 6, 10, 20), Qt::white);
    p.fillRect(QRect(21, 6, 11, 20), QColor(206, 43, 55));
  } else if (language == 3) {
    p.fillRect(QRect(0, 6, 32, 7), Qt::black);
    p.fillRect(QRect(0, 13, 32, 6), QColor(221, 0, 0));
    p.fillRect(QRect(0, 19, 32, 7), QColor(255, 206, 0));
  } else {
    // Drawn for any number but 1 and 3. Wider white strokes under the red ones leave the white
    // edges.
    p.fillRect(area, QColor(1, 33, 105));
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(area);
    p.setPen(QPen(Qt::white, 5));
    // bottomRight() is the last pixel, (31, 25); adding 1 reaches the true corner (32, 26). The
    // clip cuts off the stroke ends.
    p.drawLine(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    p.drawLine(area.bottomLeft() + QPoint(0, 1), area.topRight() + QPoint(1, 0));
    p.setPen(QPen(QColor(200, 16, 46), 2));
    p.drawLine(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    p.drawLine(area.bottomLeft() + QPoint(0, 1), area.topRight() + QPoint(1, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(13, 6, 6, 20), Qt::white);
    p.fillRect(QRect(0, 13, 32, 6), Qt::white);
    p.fillRect(QRect(14, 6, 4, 20), QColor(200, 16, 46));
    p.fillRect(QRect(0, 14, 32, 4), QColor(200, 16, 46));
  }
  p.setClipping(false);
  p.setPen(QColor(80, 80, 80));
  p.setBrush(Qt::NoBrush);
  // A one-pixel pen draws a rectangle one pixel larger than its size, hence the -1.
  p.drawRect(area.adjusted(0, 0, -1, -1));
  return pm;
}

QPixmap LedPictures::Cable() {
  QPixmap pm(48, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A 9-pin connector shell with its cable.
  QPainterPath shell;
  shell.moveTo(4, 8);
  shell.lineTo(30, 8);
  shell.lineTo(27, 24);
  shell.lineTo(7, 24);
  shell.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 70), 1.2));
  p.setBrush(QColor(170, 175, 185));
  p.drawPath(shell);
  p.setBrush(QColor(40, 40, 40));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(8.5 + i * 4.2, 13), 1.2, 1.2);
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(10.6 + i * 4.2, 19), 1.2, 1.2);
  p.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
  // With a brush set, drawPath would also fill the bend of the open cord.
  p.setBrush(Qt::NoBrush);
  QPainterPath cord;
  cord.moveTo(30, 16);
  cord.cubicTo(38, 16, 40, 26, 46, 26);
  p.drawPath(cord);
  return pm;
}
