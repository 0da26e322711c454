#pragma once
// Builds small PCX files for the tests: a grid of colour indices (or RGB values at 24 bits) packed
// into the file's line layout and run-length coded the way ordinary encoders do.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcx_test {

struct PcxBuild {
  uint8_t version = 5;
  uint8_t bitsPerPixel = 8;
  uint8_t planes = 1;
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t bytesPerLine = 0;        // 0: the smallest even number that holds a plane's line
  std::array<uint8_t, 48> headerPalette{};
  bool trailingPalette = false;
  std::array<uint8_t, 768> palette{};
  // One value per pixel, rows top to bottom: a colour index, or 0xRRGGBB at 8 bits x 3 planes.
  std::vector<uint32_t> pixels;
};

// 3, 5, 6 and 7 bits in one plane have no packed layout: the line holds one bit plane per bit.
inline bool BitPlanar(const PcxBuild& b) {
  return b.planes == 1 && (b.bitsPerPixel == 3 || (b.bitsPerPixel >= 5 && b.bitsPerPixel <= 7));
}

inline unsigned LinePlanes(const PcxBuild& b) { return BitPlanar(b) ? b.bitsPerPixel : b.planes; }

inline uint16_t PlaneBytes(const PcxBuild& b) {
  if (b.bytesPerLine) return b.bytesPerLine;
  unsigned n = (unsigned(b.width) * (BitPlanar(b) ? 1 : b.bitsPerPixel) + 7) / 8;
  return uint16_t(n + (n & 1));
}

// The raw (decoded) line of row y: the planes one after the other.
inline std::vector<uint8_t> RawLine(const PcxBuild& b, unsigned y) {
  const unsigned bpl = PlaneBytes(b);
  std::vector<uint8_t> line(size_t(bpl) * LinePlanes(b), 0);
  for (unsigned x = 0; x < b.width; ++x) {
    uint32_t v = b.pixels[size_t(y) * b.width + x];
    if (b.bitsPerPixel == 8 && b.planes == 3) {
      line[x] = uint8_t(v >> 16);
      line[bpl + x] = uint8_t(v >> 8);
      line[2 * bpl + x] = uint8_t(v);
    } else if (b.bitsPerPixel == 1 || BitPlanar(b)) {
      for (unsigned p = 0; p < LinePlanes(b); ++p)
        if (v & (1u << p)) line[p * bpl + x / 8] |= uint8_t(0x80 >> (x % 8));
    } else {
      const unsigned bits = b.bitsPerPixel, perByte = 8 / bits;
      const unsigned shift = 8 - bits * (x % perByte + 1);
      line[x / perByte] |= uint8_t(v << shift);
    }
  }
  return line;
}

// Run-length codes bytes: runs of up to 63, and single bytes of 0xC0 and above as a run of one.
inline void Encode(const std::vector<uint8_t>& raw, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < raw.size();) {
    size_t run = 1;
    while (i + run < raw.size() && raw[i + run] == raw[i] && run < 63) ++run;
    if (run > 1 || raw[i] >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(raw[i]);
    i += run;
  }
}

inline std::vector<uint8_t> BuildPcx(const PcxBuild& b) {
  std::vector<uint8_t> out(128, 0);
  const uint16_t bpl = PlaneBytes(b);
  out[0] = 10;
  out[1] = b.version;
  out[2] = 1;
  out[3] = b.bitsPerPixel;
  auto put16 = [&](size_t at, unsigned v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  put16(8, b.width - 1u);
  put16(10, b.height - 1u);
  for (size_t i = 0; i < 48; ++i) out[16 + i] = b.headerPalette[i];
  out[65] = b.planes;
  put16(66, bpl);
  for (unsigned y = 0; y < b.height; ++y) Encode(RawLine(b, y), out);
  if (b.trailingPalette) {
    out.push_back(12);
    out.insert(out.end(), b.palette.begin(), b.palette.end());
  }
  return out;
}

inline std::string AsString(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace pcx_test
