// The painting half of CPcxImage: the stored rows become a 32-bit image once, on the first paint,
// and every paint draws that image with QPainter into the window's client area.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "CPcxImage.h"

namespace {

// Shows the wait cursor while a picture is converted and painted.
class WaitCursor {
 public:
  WaitCursor() : m_on(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (m_on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (m_on) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool m_on;
};

// The client area: the window's contents rectangle, or the whole device without a window.
QRect ClientRect(QWidget* window, QPainter& dc) {
  if (window) return window->contentsRect();
  QPaintDevice* device = dc.device();
  return device ? QRect(0, 0, device->width(), device->height()) : QRect();
}

}  // namespace

// The picture as last painted: the one converted copy of the stored rows, and how it was made.
struct CPcxImage::PaintCache {
  QImage image;
  bool transparent = false;
  uint32_t colour = 0;
};

QImage CPcxImage::ImageFromBits(const uint8_t* bits, const uint8_t* palette,
                                uint32_t bitCount) const {
  const uint32_t w = m_info.width, h = m_info.height;
  if (!bits || w == 0 || h == 0) return QImage();
  QImage image(int(w), int(h), QImage::Format_RGB32);
  if (image.isNull()) return image;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* row = bits + size_t(m_rows - 1 - y) * m_stride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t index = 0;
      switch (bitCount) {
        case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
        case 4: index = (x % 2) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4); break;
        case 8: index = row[x]; break;
        default: {
          const uint8_t* p = row + 3 * size_t(x);
          out[x] = qRgb(p[2], p[1], p[0]);
          continue;
        }
      }
      const uint8_t* c = palette + 3 * index;
      out[x] = qRgb(c[0], c[1], c[2]);
    }
  }
  return image;
}

QImage CPcxImage::ToImage() const {
  if (!m_loaded || m_bits.empty()) return QImage();
  return ImageFromBits(m_bits.data(), m_info.palette, m_bitCount);
}

int CPcxImage::Draw(QWidget* window, QPainter& dc, int x, int y, uint32_t colour) {
  if (!m_loaded) return 0;
  if (m_bits.empty()) {
    m_loaded = 0;
    return 0;
  }
  if (m_transparent)
    return PaintTransparent(window, dc, m_bits.data(), x, y, m_info.palette, m_bitCount, colour);
  return PaintPlain(window, dc, m_bits.data(), x, y, m_info.palette, m_bitCount);
}

int CPcxImage::DrawCentered(QWidget* window, QPainter& dc, int /*flag*/, uint32_t colour) {
  if (!m_loaded) return 0;
  // Signed: a picture larger than the client area is cut evenly on both sides.
  QRect client = ClientRect(window, dc);
  int x = client.left() + (client.width() - int(m_info.width)) / 2;
  int y = client.top() + (client.height() - int(m_info.height)) / 2;
  return Draw(window, dc, x, y, colour);
}

const QImage* CPcxImage::PaintImage(const uint8_t* bits, const uint8_t* palette, uint32_t bitCount,
                                   bool transparent, uint32_t colour) {
  if (m_paintCache && m_paintCache->transparent == transparent &&
      (!transparent || m_paintCache->colour == colour))
    return &m_paintCache->image;
  // Any earlier copy goes before the new one is made: one converted copy at a time.
  m_paintCache.reset();
  WaitCursor wait;
  auto cache = std::make_shared<PaintCache>();
  cache->image = ImageFromBits(bits, palette, bitCount);
  if (cache->image.isNull()) return nullptr;
  cache->transparent = transparent;
  cache->colour = colour;
  if (transparent) {
    // colour is 0x00BBGGRR. Pixels of that colour get no ink, so what is under them stays; every
    // other pixel covers the destination fully. Converted in place: no second copy.
    const QRgb key = qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
    QImage& image = cache->image;
    image.reinterpretAsFormat(QImage::Format_ARGB32);
    for (int row = 0; row < image.height(); ++row) {
      auto* p = reinterpret_cast<QRgb*>(image.scanLine(row));
      for (int col = 0; col < image.width(); ++col)
        p[col] = (p[col] & 0x00FFFFFF) == (key & 0x00FFFFFF) ? 0u : (p[col] | 0xFF000000u);
    }
  }
  m_paintCache = std::move(cache);
  return &m_paintCache->image;
}

int CPcxImage::PaintPlain(QWidget* window, QPainter& dc, const uint8_t* bits, int x, int y,
                          const uint8_t* palette, uint32_t bitCount) {
  const QImage* picture = PaintImage(bits, palette, bitCount, false, 0);
  if (picture == nullptr) return 0;
  dc.save();
  dc.setClipRect(ClientRect(window, dc), Qt::IntersectClip);
  dc.drawImage(x, y, *picture);
  dc.restore();
  return 1;
}

int CPcxImage::PaintTransparent(QWidget* window, QPainter& dc, const uint8_t* bits, int x, int y,
                                const uint8_t* palette, uint32_t bitCount, uint32_t colour) {
  const QImage* picture = PaintImage(bits, palette, bitCount, true, colour);
  if (picture == nullptr) return 0;
  dc.save();
  dc.setClipRect(ClientRect(window, dc), Qt::IntersectClip);
  dc.drawImage(x, y, *picture);
  dc.restore();
  return 1;
}
