#pragma once
// What a screenshot must show, counted on its pixels: a drawing has many colours, an empty band
// one; lit LCD segments are pixels near their colour.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSet>
#include <cstdlib>

inline int DistinctColours(const QImage& picture, const QRect& area) {
  QSet<QRgb> colours;
  const QRect r = area.intersected(picture.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) colours.insert(picture.pixel(x, y));
  return int(colours.size());
}

inline int PixelsNear(const QImage& picture, const QRect& area, const QColor& colour, int tolerance = 60) {
  int count = 0;
  const QRect r = area.intersected(picture.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <= tolerance)
        ++count;
    }
  return count;
}
