// Decoding PCX pictures: golden pictures at every supported depth, and files that must be refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>

#include "CPcxImage.h"
#include "PcxBuilder.h"

using namespace pcx_test;

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, not an error, so the golden test checks
  // for an empty file before it decodes.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string DataFile(const char* name) {
  return std::string(KELVAST_SOURCE_DIR) + "/tests/view/data/" + name;
}

// The picture of golden.ppm, from which golden8.pcx and golden24.pcx were made.
const std::vector<uint32_t> kGoldenRgb = {
    0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFF00FF,
    0xFFFF00, 0x00FFFF, 0x808080, 0xFF00FF, 0x000080, 0xFF8000,
    0xFF00FF, 0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000,
};

// Sixteen distinct colours, as a header palette.
std::array<uint8_t, 48> HeaderPalette() {
  std::array<uint8_t, 48> p{};
  // Entry 0 is 0x00FF00 and entry 1 is 0x11EF35; red alone tells the sixteen apart. No entry is
  // black, so black in a decoded picture cannot have come from here.
  for (unsigned i = 0; i < 16; ++i) {
    p[3 * i] = uint8_t(i * 17);
    p[3 * i + 1] = uint8_t(255 - i * 16);
    p[3 * i + 2] = uint8_t((i * 53) & 0xFF);
  }
  return p;
}

uint32_t Rgb(const uint8_t* p) { return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]; }

// width x height indices cycling through 0 .. colours-1, so every colour and both nibbles occur.
PcxBuild IndexedBuild(uint8_t bpp, uint8_t planes, uint16_t width, uint16_t height, unsigned colours) {
  PcxBuild b;
  b.bitsPerPixel = bpp;
  b.planes = planes;
  b.width = width;
  b.height = height;
  b.headerPalette = HeaderPalette();
  // 7 is odd and the callers pass powers of two, so neighbours in a row always differ: with 16
  // colours the first row starts 0, 7, 14, 5, 12.
  for (unsigned i = 0; i < unsigned(width) * height; ++i) b.pixels.push_back((i * 7 + i / width) % colours);
  return b;
}

std::vector<uint32_t> ExpectedFromPalette(const PcxBuild& b, const uint8_t* palette) {
  std::vector<uint32_t> rgb;
  // Index v takes bytes 3v to 3v + 2, so the palette must reach the highest index in the picture:
  // six bytes do for two colours.
  for (uint32_t v : b.pixels) rgb.push_back(Rgb(palette + 3 * v));
  return rgb;
}

// The header's 16 colours and black for every index above them.
std::array<uint8_t, 768> HeaderColoursThenBlack(const PcxBuild& b) {
  std::array<uint8_t, 768> p{};
  std::copy(b.headerPalette.begin(), b.headerPalette.end(), p.begin());
  return p;
}

// A picture of one colour at any size, coded in full runs: bpp and planes as in the header,
// bytes per line as given.
std::vector<uint8_t> SolidPcx(unsigned width, unsigned height, uint8_t bpp, uint8_t planes, unsigned bytesPerLine) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = bpp;
  auto put16 = [&](size_t at, unsigned v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
  };
  put16(8, width - 1);
  put16(10, height - 1);
  out[65] = planes;
  put16(66, bytesPerLine);
  const size_t line = size_t(bytesPerLine) * planes;
  for (unsigned y = 0; y < height; ++y) {
    // Each line is coded by itself, so that no run crosses into the next. A line of 3 * 8192 =
    // 24576 bytes takes 390 full runs and one of 6 (0xC6), which is 782 bytes in the file.
    for (size_t n = 0; n < line; n += 63) {
      out.push_back(uint8_t(0xC0 | std::min<size_t>(63, line - n)));
      out.push_back(0x21);
    }
  }
  return out;
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux this is in kilobytes, and it is a peak that never falls: the difference of two
  // readings shows only growth beyond what the process had already used.
  return usage.ru_maxrss;
}

struct Golden {
  const char* name;
  std::vector<uint8_t> file;
  // bitCount is the depth of the decoded picture, not of the file: 2 and 3 bits are held at 4, 5
  // and 6 bits at 8.
  uint32_t width, height, bitCount;
  std::vector<uint32_t> rgb;  // expected, rows top to bottom
};

std::vector<Golden> GoldenCases() {
  std::vector<Golden> cases;
  cases.push_back({"8 bits, trailing palette (encoder file)", ReadFile(DataFile("golden8.pcx")), 6, 3,
                   8, kGoldenRgb});
  cases.push_back({"24 bits (encoder file)", ReadFile(DataFile("golden24.pcx")), 6, 3, 24,
                   kGoldenRgb});
  {
    // One bit: black and white whatever the header palette holds; width across a byte boundary.
    PcxBuild b = IndexedBuild(1, 1, 11, 3, 2);
    // A decoder that took the header palette here would give green, its entry 0, in place of
    // black.
    const uint8_t bw[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    cases.push_back({"1 bit", BuildPcx(b), 11, 3, 1, ExpectedFromPalette(b, bw)});
  }
  for (uint8_t planes : {2, 3, 4}) {
    // Bit p of an index goes to plane p: with three planes, index 5 sets its bit in planes 0 and
    // 2. Nine pixels reach into a second byte of each plane.
    PcxBuild b = IndexedBuild(1, planes, 9, 3, 1u << planes);
    cases.push_back({planes == 4 ? "4 bits in 4 planes" : "2 or 3 bits in planes", BuildPcx(b), 9, 3,
                     4, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    // The left pixel of a pair is in the high nibble. Nine pixels half fill the fifth byte, and a
    // sixth pads the line to an even length.
    PcxBuild b = IndexedBuild(4, 1, 9, 3, 16);
    cases.push_back({"4 bits packed", BuildPcx(b), 9, 3, 4, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    PcxBuild b = IndexedBuild(2, 1, 9, 3, 4);
    cases.push_back({"2 bits packed", BuildPcx(b), 9, 3, 4, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    // 3 bits in one plane: three bit planes per line, stored at 4 bits.
    PcxBuild b = IndexedBuild(3, 1, 11, 3, 8);
    cases.push_back({"3 bits in one plane", BuildPcx(b), 11, 3, 4, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    // 6 bits in one plane: six bit planes per line, stored at 8 bits; indices above the header's
    // 16 colours are black.
    PcxBuild b = IndexedBuild(6, 1, 11, 3, 64);
    // The temporary palette lives until the end of this statement, long enough for
    // ExpectedFromPalette to copy the colours out.
    cases.push_back({"6 bits in one plane", BuildPcx(b), 11, 3, 8, ExpectedFromPalette(b, HeaderColoursThenBlack(b).data())});
  }
  {
    // The fourth pixel has index 21, beyond the header's 16 colours, and so is expected black.
    PcxBuild b = IndexedBuild(1, 5, 9, 2, 32);
    cases.push_back({"1 bit in 5 planes", BuildPcx(b), 9, 2, 8, ExpectedFromPalette(b, HeaderColoursThenBlack(b).data())});
  }
  {
    // Version 3 ignores a trailing palette: the header's 16 colours are used.
    PcxBuild b = IndexedBuild(8, 1, 5, 2, 16);
    b.version = 3;
    b.trailingPalette = true;
    // A decoder that read this palette would give 0x555555 everywhere, a colour the header does
    // not hold.
    b.palette.fill(0x55);
    cases.push_back({"8 bits, version 3", BuildPcx(b), 5, 2, 8, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    // Version 5 without the marker: header palette too.
    PcxBuild b = IndexedBuild(8, 1, 5, 2, 16);
    cases.push_back({"8 bits, no marker", BuildPcx(b), 5, 2, 8, ExpectedFromPalette(b, b.headerPalette.data())});
  }
  {
    // 24 bits with padded planes (bytes per line 8 for 5 pixels) and long runs.
    PcxBuild b;
    b.bitsPerPixel = 8;
    b.planes = 3;
    b.width = 5;
    b.height = 70;
    b.bytesPerLine = 8;
    // The first 40 rows have colour bytes of 0xC0 and above, which are only valid behind a count.
    // In the later rows the fifth pixel is 0x4080C0, whose single blue byte must be coded as 0xC1
    // 0xC0.
    for (unsigned i = 0; i < 5u * 70; ++i) b.pixels.push_back(i < 200 ? 0xC1C2C3 : 0x102030 * (i % 5));
    cases.push_back({"24 bits, padded planes", BuildPcx(b), 5, 70, 24, b.pixels});
  }
  return cases;
}

}  // namespace

TEST(PcxImage, DecodesGoldenPicturesAtEveryDepth) {
  for (const Golden& g : GoldenCases()) {
    SCOPED_TRACE(g.name);
    ASSERT_FALSE(g.file.empty());
    CPcxImage image;
    ASSERT_EQ(image.LoadFromMemory(g.file.data(), g.file.size(), "x.pcx"), 1);
    EXPECT_TRUE(image.IsLoaded());
    EXPECT_EQ(image.Width(), g.width);
    EXPECT_EQ(image.Height(), g.height);
    EXPECT_EQ(image.BitCount(), g.bitCount);
    EXPECT_EQ(image.Stride() % 4, 0u);
    // The block is one row longer than the picture: at 6 x 3 and 24 bits it is 4 * 20 = 80 bytes.
    EXPECT_EQ(image.Bits().size(), size_t(image.Height() + 1) * image.Stride());
    for (uint32_t y = 0; y < g.height; ++y)
      for (uint32_t x = 0; x < g.width; ++x)
        ASSERT_EQ(image.PixelColour(x, y), g.rgb[y * g.width + x]) << "at " << x << "," << y;
  }
}

TEST(PcxImage, StoresRowsBottomUpInTheDeviceLayout) {
  // 24 bits: blue, green, red per pixel; picture row 0 is the last stored row.
  std::vector<uint8_t> file = ReadFile(DataFile("golden24.pcx"));
  CPcxImage image;
  ASSERT_EQ(image.LoadFromMemory(file.data(), file.size()), 1);
  // Six pixels of 3 bytes are 18, rounded up to a multiple of 4.
  EXPECT_EQ(image.Stride(), 20u);
  const uint8_t* top = image.Bits().data() + 2 * image.Stride();
  EXPECT_EQ(top[0], 0x00);  // red pixel: blue 0, green 0, red FF
  EXPECT_EQ(top[2], 0xFF);
  const uint8_t* bottom = image.Bits().data();
  EXPECT_EQ(bottom[0], 0xFF);  // magenta
  EXPECT_EQ(bottom[1], 0x00);
  EXPECT_EQ(bottom[2], 0xFF);
}

TEST(PcxImage, LoadsFromFileAndKeepsTheHeaderInformation) {
  CPcxImage image;
  ASSERT_EQ(image.Load(DataFile("golden8.pcx")), 1);
  EXPECT_EQ(image.Info().fileName, "golden8.pcx");
  EXPECT_EQ(image.Info().depth, 8u);
  EXPECT_EQ(image.Info().fileSize, ReadFile(DataFile("golden8.pcx")).size());
  EXPECT_EQ(image.Info().dataSize, 6u * 3);
  const std::vector<uint8_t> file = ReadFile(DataFile("golden8.pcx"));
  EXPECT_TRUE(std::equal(file.end() - 768, file.end(), image.Info().palette));

  // The steps one at a time, in the order they depend on each other: the header gives the size,
  // AllocBits makes the block for it, Decode fills it.
  EXPECT_EQ(image.ReadHeader(DataFile("golden24.pcx")), CPcxImage::HeaderOk);
  EXPECT_EQ(image.AllocBits(), 1);
  EXPECT_EQ(image.Decode(DataFile("golden24.pcx")), CPcxImage::DecodeOk);
  // The data of another picture does not fit the block made for this one.
  EXPECT_EQ(image.Decode(DataFile("golden8.pcx")), CPcxImage::DecodeBadData);

  EXPECT_EQ(image.ReadHeader("/nonexistent/setup.pcx"), CPcxImage::HeaderNoFile);
  EXPECT_EQ(image.Load("/nonexistent/setup.pcx"), 0);
  // A picture loaded earlier does not survive a failed Load.
  EXPECT_FALSE(image.IsLoaded());
}

TEST(PcxImage, RefusesBadFilesWithoutLoadingAnything) {
  // Apart from the empty one, the cases are made from this accepted picture, 6 x 4 with 6 bytes
  // per line, so a refusal can be put down to what was changed.
  const std::vector<uint8_t> good = BuildPcx(IndexedBuild(8, 1, 6, 4, 16));
  auto patched = [&](std::function<void(std::vector<uint8_t>&)> edit) {
    std::vector<uint8_t> f = good;
    edit(f);
    return f;
  };
  // Header words are stored low byte first. Xmax is 5 and Ymax is 3 in the good file, so a minimum
  // of 9 lies beyond either.
  auto set16 = [](std::vector<uint8_t>& f, size_t at, unsigned v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  };
  struct Bad {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Bad> cases = {
      {"empty", {}},
      {"shorter than a header", std::vector<uint8_t>(good.begin(), good.begin() + 127)},
      {"not made by ZSoft", patched([](auto& f) { f[0] = 11; })},
      {"Xmax below Xmin", patched([&](auto& f) { set16(f, 4, 9); })},
      {"Ymax below Ymin", patched([&](auto& f) { set16(f, 6, 9); })},
      {"bytes per line too short", patched([&](auto& f) { set16(f, 66, 5); })},
      {"no bytes per line", patched([&](auto& f) { set16(f, 66, 0); })},
      {"8 bits in 2 planes", patched([](auto& f) { f[65] = 2; })},
      {"no planes", patched([](auto& f) { f[65] = 0; })},
      {"9 bits per pixel", patched([](auto& f) { f[3] = 9; })},
      {"3 bits in 2 planes", patched([](auto& f) {
         f[3] = 3;
         f[65] = 2;
       })},
      {"1 bit in 9 planes", patched([](auto& f) {
         f[3] = 1;
         f[65] = 9;
       })},
      {"huge picture in a small file", patched([&](auto& f) {
         set16(f, 8, 0xFFFF);
         set16(f, 10, 0xFFFF);
         set16(f, 66, 0xFFFF);
       })},
      {"more lines than data", patched([&](auto& f) { set16(f, 10, 40); })},
      {"data cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
      {"run across the line's end", patched([](auto& f) {
         f.resize(128);
         f.insert(f.end(), {0xC7, 0x01});  // 7 bytes into a line of 6
         // Padding well past the 24 bytes the picture needs, so that the run is what gets refused
         // and not a shortage of data.
         f.insert(f.end(), 40, 0x00);
       })},
      {"count without its byte", patched([](auto& f) {
         f.resize(128);
         f.insert(f.end(), 18, 0x01);  // three whole lines
         f.push_back(0xC1);
       })},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.name);
    CPcxImage image;
    // A picture is loaded first, so the checks below show that the failed load dropped it. Its
    // pixel (0, 0) is 0x00FF00, so a colour of 0 cannot be a leftover.
    ASSERT_EQ(image.LoadFromMemory(good.data(), good.size()), 1);
    EXPECT_EQ(image.LoadFromMemory(bad.file.data(), bad.file.size()), 0);
    EXPECT_FALSE(image.IsLoaded());
    EXPECT_TRUE(image.Bits().empty());
    EXPECT_EQ(image.PixelColour(0, 0), 0u);
  }
}

TEST(PcxImage, ReadHeaderReportsWhatIsWrong) {
  QTemporaryDir dir;
  std::string path = dir.filePath("bad.pcx").toStdString();
  // 100 bytes are fewer than the 128 of a header. The unnamed stream closes at the end of the
  // statement, before the file is read.
  std::ofstream(path, std::ios::binary) << std::string(100, '\x0A');
  CPcxImage image;
  EXPECT_EQ(image.ReadHeader(path), CPcxImage::HeaderNotPcx);
  EXPECT_EQ(image.ReadHeader(dir.path().toStdString()), CPcxImage::HeaderNoFile);
  EXPECT_EQ(image.Load(path), 0);
}

TEST(PcxImage, RefusesAPictureLargerThanAStartPictureFastAndWithLittleMemory) {
  // 8192 x 8192 at 24 bits in 6.4 MB of runs: decoded it would take some 200 MB.
  QTemporaryDir dir;
  const std::string path = dir.filePath("setup.pcx").toStdString();
  {
    const std::vector<uint8_t> file = SolidPcx(8192, 8192, 8, 3, 8192);
    ASSERT_GT(file.size(), 6u << 20);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  // Read after the file was built, so the memory of that vector is already in the peak and does
  // not count against the limit.
  const long peakBefore = PeakRssKb();
  const auto start = std::chrono::steady_clock::now();
  CPcxImage image;
  // The header alone is enough to refuse, before a block of 8192 * 8192 * 3 = 201,326,592 bytes is
  // asked for.
  EXPECT_EQ(image.ReadHeader(path), CPcxImage::HeaderNotPcx);
  EXPECT_EQ(image.Load(path), 0);
  EXPECT_FALSE(image.IsLoaded());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_LT(PeakRssKb() - peakBefore, 32 * 1024);

  // The bound itself: each side and the pixel count.
  struct Case {
    unsigned width, height;
    bool loads;
  };
  // 4096 x 4096 keeps to the limit on each side, but its 16,777,216 pixels are too many; 2048 x
  // 4096, with 8,388,608, loads.
  for (const Case& c : {Case{4097, 2, false}, Case{2, 4097, false}, Case{4096, 4096, false}, Case{4096, 2, true},
                        Case{2048, 4096, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    // The bytes per line are rounded up to even: 4097 becomes 4098.
    const std::vector<uint8_t> file = SolidPcx(c.width, c.height, 8, 1, c.width + (c.width & 1));
    EXPECT_EQ(image.LoadFromMemory(file.data(), file.size()), c.loads ? 1 : 0);
  }
}
