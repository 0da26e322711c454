#pragma once
// A picture in the PCX format (ZSoft), decoded once into bottom-up rows of 1, 4, 8 or 24 bits with
// a 256-colour palette, and painted either plainly or with one colour transparent.
//
// Loading and decoding (CPcxImage.cpp) is plain C++ and needs no Qt; the painting members live in
// CPcxImagePaint.cpp, which the view library adds.
//
// Supported files: 1 bit per pixel in 1 to 8 planes, 2 or 4 bits per pixel in one plane (packed),
// 3 and 5 to 7 bits per pixel in one plane (the line holds that many bit planes one after the
// other, as 1-bit planes do), 8 bits per pixel in one plane (palette in the header, or the 256
// colours after the marker 12 at the end of a file of version 5 and above) and 8 bits per pixel in
// 3 planes (24-bit colour). Depths 2 to 4 are stored at 4 bits, 5 to 8 at 8 bits. Everything else,
// every header whose numbers do not fit together and every picture larger than a start picture
// can be is refused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QWidget;

class CPcxImage {
 public:
  // What the header says about the picture.
  struct PictureInfo {
    std::string fileName;  // name and extension of the file, at most 16 characters
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;          // 1 to 8 or 24
    uint8_t paletteFill = 0;
    uint64_t fileSize = 0;
    uint64_t dataSize = 0;       // bytes per line x height (x 3 at depth 24)
    uint8_t palette[768] = {};   // 256 x red, green, blue
  };

  // Results of ReadHeader.
  enum { HeaderOk = 0, HeaderNoFile = 1, HeaderNotPcx = 2, HeaderShortPalette = 3 };
  // Results of Decode.
  enum { DecodeOk = 0, DecodeBadData = 3, DecodeNoMemory = 4 };

  // The largest picture accepted. A start picture is shown in the frame's client area and cut to
  // it, so nothing larger than a big screen (3840 x 2160 fits) is ever seen; the bound keeps a
  // crafted header from costing hundreds of megabytes. The largest file read holds such a picture
  // at 24 bits even when every byte needs a count byte.
  static constexpr uint32_t kMaxSide = 4096;
  static constexpr uint64_t kMaxPixels = uint64_t{1} << 23;
  static constexpr uint64_t kMaxFileSize = uint64_t{64} << 20;

  CPcxImage() = default;
  virtual ~CPcxImage() = default;

  // ReadHeader, AllocBits and Decode on the file at path: 1 when the picture is loaded, else 0 (and
  // nothing is loaded). The file is read once.
  int Load(const std::string& path);
  // The same for a file's bytes already in memory; name stands for the file name.
  int LoadFromMemory(const uint8_t* data, size_t size, const std::string& name = {});

  // The loading steps one by one, each reading the file itself.
  int ReadHeader(const std::string& path);
  int AllocBits();  // 1 when the pixel block is there, 0 when it could not be had
  int Decode(const std::string& path);

  // Paint at (x, y) of the window's client area, or centred in it (flag is not used). The
  // transparent flag chooses between the plain picture and one where pixels of colour (0x00BBGGRR)
  // show what is under them. 1 when painted, 0 when nothing is loaded. The picture is converted
  // for painting once and kept; a repaint only draws it.
  int Draw(QWidget* window, QPainter& dc, int x, int y, uint32_t colour);
  int DrawCentered(QWidget* window, QPainter& dc, int flag, uint32_t colour);

  // The decoded picture.
  bool IsLoaded() const { return m_loaded != 0; }
  const PictureInfo& Info() const { return m_info; }
  uint32_t Width() const { return m_info.width; }
  uint32_t Height() const { return m_info.height; }
  uint32_t Stride() const { return m_stride; }
  uint32_t BitCount() const { return m_bitCount; }
  const std::vector<uint8_t>& Bits() const { return m_bits; }
  // Colour of the pixel at column x, row y (row 0 at the top) as 0xRRGGBB; 0 outside the picture.
  uint32_t PixelColour(uint32_t x, uint32_t y) const;
  // The whole picture as a 32-bit image (null when nothing is loaded).
  QImage ToImage() const;

  // 1: paint with the transparent colour. Set by the owner before painting.
  uint8_t m_transparent = 0;

 protected:
  // Expands one run-length coded line of len bytes from [in, end) into line. DecodeBadData when
  // the data ends early or a run would pass the line's end; nothing is written past len.
  static int DecodeLine(const uint8_t*& in, const uint8_t* end, uint8_t* line, size_t len);
  // Copies one converted row (stride bytes) to its place in the bottom-up pixel block.
  void StoreRow(const uint8_t* row, uint32_t line);

  int PaintPlain(QWidget* window, QPainter& dc, const uint8_t* bits, int x, int y,
                 const uint8_t* palette, uint32_t bitCount);
  int PaintTransparent(QWidget* window, QPainter& dc, const uint8_t* bits, int x, int y,
                       const uint8_t* palette, uint32_t bitCount, uint32_t colour);
  // The picture as painted (plain, or with colour transparent), made on the first paint and again
  // only when the way of painting changes. Null when it cannot be made.
  const QImage* PaintImage(const uint8_t* bits, const uint8_t* palette, uint32_t bitCount, bool transparent,
                           uint32_t colour);

 private:
  struct Layout {
    uint8_t version = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t planes = 0;
    uint32_t bytesPerLine = 0;
    uint32_t bitPlanes = 0;  // 1-bit planes one after the other in a decoded line; 0: packed pixels
  };
  struct PaintCache;  // defined with the painting members

  int ParseHeader(const uint8_t* data, size_t size);
  int DecodeData(const uint8_t* data, size_t size);
  size_t LineLength() const;
  QImage ImageFromBits(const uint8_t* bits, const uint8_t* palette, uint32_t bitCount) const;
  void Reset();

  PictureInfo m_info;
  uint32_t m_stride = 0;
  uint32_t m_rows = 0;
  uint32_t m_bitCount = 0;
  std::vector<uint8_t> m_bits;  // (height + 1) x stride bytes, last stored row = picture row 0
  int32_t m_loaded = 0;
  Layout m_layout;
  std::shared_ptr<PaintCache> m_paintCache;
};
