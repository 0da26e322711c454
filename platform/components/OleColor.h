#pragma once
// Colours as controls exchange them: 0x00BBGGRR, or with the high bit set a system colour index
// (COLOR_BTNFACE 15, COLOR_BTNTEXT 18 ...) taken from the widget palette.
#include <QColor>
#include <QPalette>
#include <cstdint>

namespace plat {

class OleColor {
 public:
  static constexpr uint32_t kSystemColor = 0x80000000u;
  static constexpr uint32_t COLOR_WINDOW = 5;
  static constexpr uint32_t COLOR_WINDOWTEXT = 8;
  static constexpr uint32_t COLOR_HIGHLIGHT = 13;
  static constexpr uint32_t COLOR_HIGHLIGHTTEXT = 14;
  static constexpr uint32_t COLOR_BTNFACE = 15;
  static constexpr uint32_t COLOR_BTNSHADOW = 16;
  static constexpr uint32_t COLOR_GRAYTEXT = 17;
  static constexpr uint32_t COLOR_BTNTEXT = 18;
  static constexpr uint32_t COLOR_BTNHIGHLIGHT = 20;

  // 0x00BBGGRR read as red, green, blue.
  static QColor FromColorRef(uint32_t colorRef);
  static uint32_t ToColorRef(const QColor& color);
  // An OLE colour: RGB, or a system colour taken from palette (unknown indices give black).
  static QColor ToQColor(uint32_t oleColor, const QPalette& palette);
};

}  // namespace plat
