/*
 * Converts between packed 32-bit colours and QColor, with red in the lowest byte. ToQColor sends
 * plain values through FromColorRef and looks system indices up in the caller's palette, so the
 * same index can give different colours.
 */
#include "components/OleColor.h"

namespace plat {

QColor OleColor::FromColorRef(uint32_t colorRef) {
  // 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
  return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// Alpha is not carried over.
uint32_t OleColor::ToColorRef(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

QColor OleColor::ToQColor(uint32_t oleColor, const QPalette& palette) {
  if (!(oleColor & kSystemColor)) return FromColorRef(oleColor & 0x00FFFFFF);
  // The low byte alone is the index: 0x8000000F is 15, the palette's Button colour.
  switch (oleColor & 0xFF) {
    case COLOR_WINDOW: return palette.color(QPalette::Active, QPalette::Base);
    case COLOR_WINDOWTEXT: return palette.color(QPalette::Active, QPalette::Text);
    case COLOR_HIGHLIGHT: return palette.color(QPalette::Active, QPalette::Highlight);
    case COLOR_HIGHLIGHTTEXT: return palette.color(QPalette::Active, QPalette::HighlightedText);
    case COLOR_BTNFACE: return palette.color(QPalette::Active, QPalette::Button);
    case COLOR_BTNSHADOW: return palette.color(QPalette::Active, QPalette::Mid);
    case COLOR_GRAYTEXT: return palette.color(QPalette::Disabled, QPalette::Text);
    case COLOR_BTNTEXT: return palette.color(QPalette::Active, QPalette::ButtonText);
    case COLOR_BTNHIGHLIGHT: return palette.color(QPalette::Active, QPalette::Light);
    default: return QColor(Qt::black);
  }
}

}  // namespace plat
