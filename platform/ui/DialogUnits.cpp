/*
 * Scales dialog units to pixels using base units measured from a font, kept at least 1.
 */
#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <cmath>

namespace plat {
namespace {

// a * b / c rounded half away from zero.
int mulDiv(int a, int b, int c) {
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics fm(font);
  static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Average of 52 letters, rounded: an advance of 338 gives 13, then 14 / 2 = 7.
  m_baseX = (fm.horizontalAdvance(alphabet) / 26 + 1) / 2;
  m_baseY = fm.height();
  if (m_baseX < 1) m_baseX = 1;
  if (m_baseY < 1) m_baseY = 1;
}

int DialogUnits::MapX(int x) const { return mulDiv(x, m_baseX, 4); }
int DialogUnits::MapY(int y) const { return mulDiv(y, m_baseY, 8); }

QRect DialogUnits::MapDialogRect(const QRect& rect) const {
  // Edges are mapped, not sizes, so adjoining items still meet: with base 6, left 1 and width 1
  // give 2 to 3.
  const int left = MapX(rect.left());
  const int top = MapY(rect.top());
  return QRect(left, top, MapX(rect.left() + rect.width()) - left, MapY(rect.top() + rect.height()) - top);
}

}  // namespace plat
