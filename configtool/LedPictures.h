#pragma once
// The small pictures of the main form drawn in code: lamps, the three language flags and the
// serial cable.
#include <QColor>
#include <QPixmap>

class LedPictures {
 public:
  static QPixmap Lamp(const QColor& colour, int size = 24);
  // language 1 Italian, 2 British, 3 German; 32 by 32 pixels.
  static QPixmap Flag(int language);
  static QPixmap Cable();
};
