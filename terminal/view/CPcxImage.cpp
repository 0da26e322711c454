#include "CPcxImage.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

namespace {

constexpr size_t kHeaderSize = 128;
constexpr uint8_t kManufacturer = 10;
constexpr uint8_t kPaletteMarker = 12;
constexpr size_t kTrailingPalette = 768;

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }

uint64_t RoundUp4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Reads the whole file. 1: it did not open (or is not a plain readable file); 2: it is larger than
// any picture we accept, or reading failed.
int ReadFileBytes(const std::string& path, std::vector<uint8_t>& data) {
  data.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return 1;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return 1;
  std::streamoff size = in.tellg();
  if (size < 0) return 1;
  if (uint64_t(size) > CPcxImage::kMaxFileSize) return 2;
  data.resize(size_t(size));
  in.seekg(0);
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) {
    data.clear();
    return 2;
  }
  return 0;
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 16) name.resize(16);
  return name;
}

}  // namespace

void CPcxImage::Reset() {
  m_info = PictureInfo{};
  m_layout = Layout{};
  m_stride = 0;
  m_rows = 0;
  m_bitCount = 0;
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_loaded = 0;
  m_paintCache.reset();
}

int CPcxImage::Load(const std::string& path) {
  std::vector<uint8_t> data;
  if (ReadFileBytes(path, data) != 0) {
    Reset();
    return 0;
  }
  return LoadFromMemory(data.data(), data.size(), BaseNameOf(path));
}

int CPcxImage::LoadFromMemory(const uint8_t* data, size_t size, const std::string& name) {
  Reset();
  if (ParseHeader(data, size) != HeaderOk || !AllocBits() || DecodeData(data, size) != DecodeOk) {
    Reset();
    return 0;
  }
  m_info.fileName = name.substr(0, 16);
  m_loaded = 1;
  return 1;
}

int CPcxImage::ReadHeader(const std::string& path) {
  Reset();
  m_info.fileName = BaseNameOf(path);
  std::vector<uint8_t> data;
  int rc = ReadFileBytes(path, data);
  if (rc == 1) return HeaderNoFile;
  if (rc != 0) return HeaderNotPcx;
  std::string name = m_info.fileName;
  rc = ParseHeader(data.data(), data.size());
  m_info.fileName = name;
  return rc;
}

int CPcxImage::ParseHeader(const uint8_t* data, size_t size) {
  m_info = PictureInfo{};
  m_layout = Layout{};
  m_info.fileSize = size;
  if (size < kHeaderSize || data[0] != kManufacturer) return HeaderNotPcx;

  const uint8_t* h = data;
  Layout layout;
  layout.version = h[1];
  layout.bitsPerPixel = h[3];
  layout.planes = h[65];
  layout.bytesPerLine = Le16(h + 66);
  uint32_t xMin = Le16(h + 4), yMin = Le16(h + 6), xMax = Le16(h + 8), yMax = Le16(h + 10);
  if (xMax < xMin || yMax < yMin) return HeaderNotPcx;
  uint64_t width = uint64_t(xMax) - xMin + 1;
  uint64_t height = uint64_t(yMax) - yMin + 1;
  if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return HeaderNotPcx;

  // The depth, and how a decoded line holds the pixels: 24-bit colour in three byte planes, bit
  // planes one after the other, or packed pixels in one plane.
  uint32_t depth = 0;
  const uint8_t bpp = layout.bitsPerPixel, planes = layout.planes;
  uint64_t planeBits = bpp;  // bits of one pixel within one plane
  if (bpp == 8 && planes == 3) {
    depth = 24;
  } else if (bpp == 1 && planes >= 1 && planes <= 8) {
    depth = planes;
    if (planes > 1) layout.bitPlanes = planes;
  } else if ((bpp == 2 || bpp == 4 || bpp == 8) && planes == 1) {
    depth = bpp;
  } else if ((bpp == 3 || (bpp >= 5 && bpp <= 7)) && planes == 1) {
    // No packed layout exists for these depths: the line holds one bit plane per bit.
    depth = bpp;
    layout.bitPlanes = bpp;
    planeBits = 1;
  } else {
    return HeaderNotPcx;
  }

  // Every plane of a line must hold the line's pixels.
  if (layout.bytesPerLine == 0 || uint64_t(layout.bytesPerLine) < (width * planeBits + 7) / 8)
    return HeaderNotPcx;

  m_layout = layout;
  m_info.width = uint32_t(width);
  m_info.height = uint32_t(height);
  m_info.depth = depth;

  // Each line takes at least one byte of coded data per 63 bytes, so a file too short for the
  // lines it claims is refused before anything is allocated for them.
  uint64_t lineLength = LineLength();
  if (height * ((lineLength + 62) / 63) > size - kHeaderSize) {
    m_info = PictureInfo{};
    m_layout = Layout{};
    return HeaderNotPcx;
  }
  m_info.fileSize = size;
  m_info.dataSize = uint64_t(layout.bytesPerLine) * height * (depth == 24 ? 3 : 1);

  std::memset(m_info.palette, m_info.paletteFill, sizeof m_info.palette);
  if (depth == 24) {
    // No palette: the pixels carry their colours.
  } else if (depth == 1) {
    std::memset(m_info.palette + 3, 0xFF, 3);
  } else if (bpp == 8 && planes == 1 && layout.version > 4 && size >= kHeaderSize + kTrailingPalette + 1 &&
             data[size - kTrailingPalette - 1] == kPaletteMarker) {
    std::memcpy(m_info.palette, data + size - kTrailingPalette, kTrailingPalette);
  } else {
    std::memcpy(m_info.palette, h + 16, 48);
  }
  return HeaderOk;
}

size_t CPcxImage::LineLength() const {
  const size_t bpl = m_layout.bytesPerLine;
  if (m_info.depth == 24) return 3 * bpl;
  if (m_layout.bitPlanes > 1) return m_layout.bitPlanes * bpl;  // one plane after the other
  return bpl;  // packed pixels in one plane
}

int CPcxImage::AllocBits() {
  const uint64_t w = m_info.width;
  uint64_t stride = 0;
  switch (m_info.depth) {
    case 1: m_bitCount = 1; stride = RoundUp4((w + 7) / 8); break;
    case 2: case 3: case 4: m_bitCount = 4; stride = ((w + 7) / 8) * 4; break;
    case 5: case 6: case 7: case 8: m_bitCount = 8; stride = RoundUp4(w); break;
    case 24: m_bitCount = 24; stride = RoundUp4(3 * w); break;
    default: return 0;
  }
  m_stride = uint32_t(stride);
  m_rows = m_info.height;
  try {
    m_bits.assign((uint64_t(m_rows) + 1) * m_stride, 0);
  } catch (const std::bad_alloc&) {
    m_bits.clear();
    return 0;
  }
  return 1;
}

int CPcxImage::Decode(const std::string& path) {
  std::vector<uint8_t> data;
  if (ReadFileBytes(path, data) != 0) return DecodeBadData;
  return DecodeData(data.data(), data.size());
}

int CPcxImage::DecodeData(const uint8_t* data, size_t size) {
  // The header must still be the one the block was made for.
  if (size < kHeaderSize || data[0] != kManufacturer || m_bits.empty() || m_info.depth == 0)
    return DecodeBadData;
  {
    CPcxImage check;
    if (check.ParseHeader(data, size) != HeaderOk || check.m_info.width != m_info.width ||
        check.m_info.height != m_info.height || check.m_info.depth != m_info.depth ||
        check.m_layout.bytesPerLine != m_layout.bytesPerLine ||
        check.m_layout.bitsPerPixel != m_layout.bitsPerPixel)
      return DecodeBadData;
  }

  const size_t lineLength = LineLength();
  const size_t bpl = m_layout.bytesPerLine;
  const uint32_t width = m_info.width;
  std::vector<uint8_t> line, row;
  try {
    line.assign(lineLength, 0);
    row.assign(m_stride, 0);
  } catch (const std::bad_alloc&) {
    return DecodeNoMemory;
  }

  const uint8_t* in = data + kHeaderSize;
  const uint8_t* end = data + size;
  for (uint32_t y = 0; y < m_info.height; ++y) {
    if (DecodeLine(in, end, line.data(), lineLength) != DecodeOk) return DecodeBadData;
    std::fill(row.begin(), row.end(), 0);
    if (m_info.depth == 24) {
      for (uint32_t x = 0; x < width; ++x) {
        row[3 * size_t(x)] = line[2 * bpl + x];      // blue
        row[3 * size_t(x) + 1] = line[bpl + x];      // green
        row[3 * size_t(x) + 2] = line[x];            // red
      }
    } else if (m_layout.bitPlanes > 1) {
      // Planes: bit p of a pixel's colour comes from plane p; two pixels to a byte at 4 bits.
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = 0;
        for (uint32_t p = 0; p < m_layout.bitPlanes; ++p)
          if (line[p * bpl + x / 8] & (0x80 >> (x % 8))) v |= uint8_t(1u << p);
        if (m_bitCount == 8) row[x] = v;
        else row[x / 2] |= (x % 2) ? v : uint8_t(v << 4);
      }
    } else if (m_layout.bitsPerPixel == 2) {
      // Four pixels to a byte, widened to two to a byte.
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t v = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
        row[x / 2] |= (x % 2) ? v : uint8_t(v << 4);
      }
    } else {
      // 1, 4 or 8 bits in one plane are stored as they come.
      size_t used = (size_t(width) * m_layout.bitsPerPixel + 7) / 8;
      std::memcpy(row.data(), line.data(), std::min(used, size_t(m_stride)));
    }
    StoreRow(row.data(), y);
  }
  return DecodeOk;
}

int CPcxImage::DecodeLine(const uint8_t*& in, const uint8_t* end, uint8_t* line, size_t len) {
  size_t n = 0;
  while (n < len) {
    if (in >= end) return DecodeBadData;
    uint8_t b = *in++;
    if ((b & 0xC0) == 0xC0) {
      size_t count = b & 0x3F;
      if (in >= end) return DecodeBadData;
      uint8_t value = *in++;
      if (count > len - n) return DecodeBadData;
      std::memset(line + n, value, count);
      n += count;
    } else {
      line[n++] = b;
    }
  }
  return DecodeOk;
}

void CPcxImage::StoreRow(const uint8_t* row, uint32_t line) {
  if (line >= m_rows) return;
  size_t offset = size_t(m_rows - 1 - line) * m_stride;
  std::memcpy(m_bits.data() + offset, row, m_stride);
}

uint32_t CPcxImage::PixelColour(uint32_t x, uint32_t y) const {
  if (m_bits.empty() || x >= m_info.width || y >= m_info.height) return 0;
  const uint8_t* row = m_bits.data() + size_t(m_rows - 1 - y) * m_stride;
  uint32_t index = 0;
  switch (m_bitCount) {
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (x % 2) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4); break;
    case 8: index = row[x]; break;
    case 24: {
      const uint8_t* p = row + 3 * size_t(x);
      return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    default: return 0;
  }
  const uint8_t* c = m_info.palette + 3 * index;
  return (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
}
