/*
 * Paints the banner and the icon into images, back to front: background, thermometer, then the
 * banner's text. Both pictures use DrawThermometer, which scales the glass and the column to the
 * box it is given, 36 x 118 or 10 x 26 pixels, while pen widths and tick lengths stay fixed.
 */
#include "LauncherArtwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "ui/FontForFace.h"

namespace {

// A thermometer: bulb at the bottom, a stem with ticks and a red column up to `level` (0..1).
void DrawThermometer(QPainter& p, const QRectF& box, double level) {
  const double stemW = box.width() * 0.36;
  const double bulbR = box.width() * 0.5;
  const QPointF bulbC(box.center().x(), box.bottom() - bulbR);
  const QRectF stem(box.center().x() - stemW / 2, box.top(), stemW, box.height() - bulbR);

  QPainterPath glass;
  glass.addRoundedRect(stem, stemW / 2, stemW / 2);
  glass.addEllipse(bulbC, bulbR, bulbR);
  // Merges stem and bulb into one outline; otherwise their borders would show inside the overlap
  // and the odd-even fill would leave it hollow.
  glass = glass.simplified();
  p.setPen(QPen(QColor(230, 236, 242), 2.0));
  p.setBrush(QColor(250, 252, 255));
  p.drawPath(glass);

  const QColor red(214, 40, 40);
  const double inner = stemW * 0.45;
  // Half a stem width stays free at each end for the rounding. In the banner the stem is 12.96
  // wide and 100 high, so level 0.62 puts the top at 18 + 6.48 + 0.38 * 87.04, about 57.6.
  const double columnTop = stem.top() + stemW / 2 + (1.0 - level) * (stem.height() - stemW);
  p.setPen(Qt::NoPen);
  p.setBrush(red);
  p.drawRoundedRect(QRectF(box.center().x() - inner / 2, columnTop, inner, bulbC.y() - columnTop),
                    inner / 2, inner / 2);
  p.drawEllipse(bulbC, bulbR * 0.7, bulbR * 0.7);

  p.setPen(QPen(QColor(120, 130, 140), 1.0));
  for (int i = 0; i < 6; ++i) {
    const double y = stem.top() + stemW + i * (stem.height() - 1.6 * stemW) / 5.0;
    p.drawLine(QPointF(stem.right() + 3, y), QPointF(stem.right() + (i % 2 ? 7 : 11), y));
  }
}

}  // namespace

QImage DrawLauncherBanner() {
  QImage image(450, 151, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 450, 151);
  sky.setColorAt(0.0, QColor(16, 52, 96));
  sky.setColorAt(1.0, QColor(34, 110, 168));
  // A new QImage holds undefined pixels; this fill covers them all.
  p.fillRect(image.rect(), sky);

  // A faint scale across the background.
  p.setPen(QPen(QColor(255, 255, 255, 28), 1.0));
  // Every fifth line is longer: 186, 246 and so on leave remainder 6 and reach up to 112.
  for (int x = 150; x < 450; x += 12) p.drawLine(x, 128, x, x % 60 == 6 ? 112 : 120);

  QRadialGradient glow(64, 76, 70);
  glow.setColorAt(0.0, QColor(255, 170, 60, 110));
  glow.setColorAt(1.0, QColor(255, 170, 60, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(64, 76), 70, 70);
  DrawThermometer(p, QRectF(46, 18, 36, 118), 0.62);

  QFont title = plat::FontForFacePoints("Arial", 30);
  title.setBold(true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRectF(130, 22, 310, 54), Qt::AlignLeft | Qt::AlignVCenter, "KELVAST");

  p.setPen(QPen(QColor(255, 170, 60), 3.0));
  p.drawLine(QPointF(132, 80), QPointF(300, 80));

  QFont sub = plat::FontForFacePoints("Arial", 11);
  p.setFont(sub);
  p.setPen(QColor(220, 232, 244));
  p.drawText(QRectF(132, 88, 310, 22), Qt::AlignLeft | Qt::AlignVCenter,
             QString::fromUtf8("Termostati elettronici"));
  return image;
}

QIcon DrawLauncherIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  // Clears the undefined pixels and keeps the corners outside the rounded square transparent.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(16, 52, 96));
  p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
  DrawThermometer(p, QRectF(11, 3, 10, 26), 0.6);
  return QIcon(QPixmap::fromImage(image));
}
