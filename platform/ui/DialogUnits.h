#pragma once
// Dialog units of a font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height, as dialog templates measure them.
#include <QFont>
#include <QRect>

namespace plat {

class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

  int BaseX() const { return m_baseX; }
  int BaseY() const { return m_baseY; }
  int MapX(int x) const;
  int MapY(int y) const;
  QRect MapDialogRect(const QRect& rect) const;

 private:
  int m_baseX;
  int m_baseY;
};

}  // namespace plat
