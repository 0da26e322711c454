/*
 * Draws each flag flat on a 64 by 40 cloth and turns it into sixteen waving frames of 72 by 52
 * pixels. RegisterFlagBitmaps pairs an id table with a drawing function; Frame has that function
 * paint the cloth, then shifts and lights it column by column, and RegisterFlag stores the result
 * under the id at the frame's place in the table. A drawing function must paint the whole cloth,
 * since the image it gets is not cleared first.
 */
#include "FlagBitmaps.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "ui/Resources.h"

namespace {

constexpr int kClothWidth = 64;
constexpr int kClothHeight = 40;
constexpr double kWaveAmplitude = 3.0;
const QColor kBackground(192, 192, 192);

using DrawFlag = void (*)(QPainter&, int w, int h);

// The middle stripe takes what the division leaves: a width of 64 gives 21, 22 and 21 columns, so
// none stays unpainted.
void VerticalTricolour(QPainter& p, int w, int h, QColor a, QColor b, QColor c) {
  const int third = w / 3;
  p.fillRect(0, 0, third, h, a);
  p.fillRect(third, 0, w - 2 * third, h, b);
  p.fillRect(w - third, 0, third, h, c);
}

void Italian(QPainter& p, int w, int h) {
  VerticalTricolour(p, w, h, QColor(0, 146, 70), Qt::white, QColor(206, 43, 55));
}

void French(QPainter& p, int w, int h) {
  VerticalTricolour(p, w, h, QColor(0, 85, 164), Qt::white, QColor(239, 65, 53));
}

void German(QPainter& p, int w, int h) {
  const int third = h / 3;
  p.fillRect(0, 0, w, third, Qt::black);
  p.fillRect(0, third, w, h - 2 * third, QColor(221, 0, 0));
  p.fillRect(0, h - third, w, third, QColor(255, 206, 0));
}

void Spanish(QPainter& p, int w, int h) {
  const int quarter = h / 4;
  p.fillRect(0, 0, w, h, QColor(170, 21, 27));
  p.fillRect(0, quarter, w, h - 2 * quarter, QColor(241, 191, 0));
}

void English(QPainter& p, int w, int h) {
  p.fillRect(0, 0, w, h, QColor(1, 33, 105));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, h / 5.0));
  p.drawLine(0, 0, w, h);
  p.drawLine(0, h, w, 0);
  p.setPen(QPen(QColor(200, 16, 46), h / 15.0));
  p.drawLine(0, 0, w, h);
  p.drawLine(0, h, w, 0);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The upright cross comes after the diagonals and covers them where they meet. With h = 40 the
  // white bar takes rows 15 to 24 and the red one rows 18 to 21, leaving three white rows on
  // either side.
  p.fillRect(0, h * 2 / 5 - 1, w, h / 5 + 2, Qt::white);
  p.fillRect(w / 2 - h / 10 - 1, 0, h / 5 + 2, h, Qt::white);
  p.fillRect(0, h * 9 / 20, w, h / 10, QColor(200, 16, 46));
  p.fillRect(w / 2 - h / 20, 0, h / 10, h, QColor(200, 16, 46));
}

// One frame: the flat cloth moved up and down column by column along a travelling wave, lit a
// little brighter on the crests, on a pole at the left.
QImage Frame(DrawFlag draw, int frame) {
  QImage cloth(kClothWidth, kClothHeight, QImage::Format_RGB32);
  {
    QPainter p(&cloth);
    draw(p, kClothWidth, kClothHeight);
  }
  QImage image(kFlagWidth, kFlagHeight, QImage::Format_RGB32);
  image.fill(kBackground);
  const int left = 6;
  const int top = (kFlagHeight - kClothHeight) / 2;
  // Sixteen frames make one full turn of the phase, so the last leads back into frame 0 without a
  // jump.
  const double phase = 2.0 * M_PI * frame / kFlagFrameCount;
  for (int x = 0; x < kClothWidth; ++x) {
    // The cloth is held still at the pole and moves more towards its free end.
    const double reach = static_cast<double>(x) / kClothWidth;
    const double angle = 2.0 * M_PI * 1.5 * reach - phase;
    // The shift is at most 3 pixels either way: with top at 6 the cloth stays within rows 3 to 48.
    const int dy = static_cast<int>(std::lround(kWaveAmplitude * reach * std::sin(angle)));
    const double light = 1.0 + 0.18 * reach * std::cos(angle);
    for (int y = 0; y < kClothHeight; ++y) {
      const QColor c = QColor::fromRgb(cloth.pixel(x, y));
      const int ty = top + y + dy;
      if (ty < 0 || ty >= kFlagHeight) continue;
      // light can come close to 1.18, so a white pixel would pass 255 without the cap.
      image.setPixel(left + x, ty,
                     qRgb(std::min(255, static_cast<int>(c.red() * light)),
                          std::min(255, static_cast<int>(c.green() * light)),
                          std::min(255, static_cast<int>(c.blue() * light))));
    }
  }
  QPainter p(&image);
  p.fillRect(left - 3, 1, 2, kFlagHeight - 2, QColor(96, 64, 32));
  return image;
}

// The order of the table counts, not the id values: French frame 1 goes to id 214, frame 2 to 131.
void RegisterFlag(const FlagFrameIds& ids, DrawFlag draw) {
  for (int f = 0; f < kFlagFrameCount; ++f) plat::Resources::RegisterBitmap(ids[f], Frame(draw, f));
}

}  // namespace

void RegisterFlagBitmaps() {
  RegisterFlag(kFrenchFlagFrames, French);
  RegisterFlag(kGermanFlagFrames, German);
  RegisterFlag(kItalianFlagFrames, Italian);
  RegisterFlag(kSpanishFlagFrames, Spanish);
  RegisterFlag(kEnglishFlagFrames, English);
}
