// Painting the picture: transparency, centring and cutting, the client view with and without its
// start picture, and the artwork that goes to the program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <cstdlib>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolBar>

#include "CChildView.h"
#include "CPcxImage.h"
#include "PcxBuilder.h"
#include "PictureChecks.h"
#include "ui/FrameWindow.h"
#include "ui/Resources.h"

using namespace pcx_test;

namespace {

// The canvas colour carries the alpha byte that QImage::pixel returns for a Format_RGB32 image.
// Picture colours, kMagenta among them, are plain 0xRRGGBB and go through Opaque before they are
// compared with a canvas.
constexpr QRgb kBackground = 0xFF336699;
constexpr uint32_t kMagenta = 0xFF00FF;

std::string ArtFile(const char* name) {
  return std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/art/" + name;
}

// A 24-bit picture whose pixels are all distinct except the magenta ones.
PcxBuild PictureWithHoles(uint16_t width, uint16_t height) {
  PcxBuild b;
  b.bitsPerPixel = 8;
  b.planes = 3;
  b.width = width;
  b.height = height;
  // Each step adds 0x010203, so a pixel painted in the wrong place shows: pixel 0 is 0x100000,
  // pixel 1 magenta, pixel 2 0x120406. The 9 x 5 picture ends at 0x3C5884, still within 24 bits.
  for (unsigned i = 0; i < unsigned(width) * height; ++i)
    b.pixels.push_back(i % 3 == 1 ? kMagenta : 0x100000 + i * 0x010203);
  return b;
}

CPcxImage Loaded(const std::vector<uint8_t>& file) {
  CPcxImage image;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one. After a failed load the test goes on with the image as it is.
  EXPECT_EQ(image.LoadFromMemory(file.data(), file.size()), 1);
  return image;
}

QImage Canvas(int w, int h) {
  QImage canvas(w, h, QImage::Format_RGB32);
  canvas.fill(kBackground);
  return canvas;
}

QRgb Opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

void SaveScreenshot(const QImage& image, const char* name) {
  QDir().mkpath(KELVAST_SCREENSHOT_DIR);
  EXPECT_TRUE(image.save(QString(KELVAST_SCREENSHOT_DIR) + "/" + name));
}

}  // namespace

TEST(PcxPainting, TransparentColourShowsTheBackgroundOnlyWhenAsked) {
  PcxBuild b = PictureWithHoles(4, 3);
  CPcxImage image = Loaded(BuildPcx(b));
  // One image paints both ways, transparent first, so a converted copy kept from the first pass
  // would show up in the second.
  for (int transparent : {1, 0}) {
    SCOPED_TRACE(transparent);
    QImage canvas = Canvas(10, 9);
    {
      // The inner block ends the painter before the canvas is read.
      QPainter dc(&canvas);
      image.m_transparent = uint8_t(transparent);
      EXPECT_EQ(image.DrawCentered(nullptr, dc, 0, kMagenta), 1);
    }
    // (10 - 4) / 2 = 3, (9 - 3) / 2 = 3.
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 10; ++x) {
        bool inside = x >= 3 && x < 7 && y >= 3 && y < 6;
        QRgb want = kBackground;
        if (inside) {
          // Canvas pixel (4, 3) is picture pixel 0 * 4 + 1 = 1, a magenta one: the background is
          // wanted in the first pass, 0xFFFF00FF in the second.
          uint32_t px = b.pixels[size_t(y - 3) * 4 + (x - 3)];
          want = (px == kMagenta && transparent) ? kBackground : Opaque(px);
        }
        ASSERT_EQ(canvas.pixel(x, y), want) << x << "," << y;
      }
  }
}

TEST(PcxPainting, PaletteColourMagentaIsTransparentToo) {
  // golden8.pcx holds magenta as a palette entry.
  CPcxImage image;
  ASSERT_EQ(image.Load(std::string(KELVAST_SOURCE_DIR) + "/tests/view/data/golden8.pcx"), 1);
  QImage canvas = Canvas(6, 3);
  {
    QPainter dc(&canvas);
    image.m_transparent = 1;
    ASSERT_EQ(image.Draw(nullptr, dc, 0, 0, kMagenta), 1);
  }
  // In the 6 x 3 golden picture magenta stands at the end of row 0 and the start of row 2. The red
  // and grey pixels check that other palette entries are still painted.
  EXPECT_EQ(canvas.pixel(5, 0), kBackground);
  EXPECT_EQ(canvas.pixel(0, 2), kBackground);
  EXPECT_EQ(canvas.pixel(0, 0), Opaque(0xFF0000));
  EXPECT_EQ(canvas.pixel(2, 1), Opaque(0x808080));
}

TEST(PcxPainting, LargerPictureIsCutEvenlyAndNothingLoadedPaintsNothing) {
  PcxBuild b = PictureWithHoles(9, 5);
  CPcxImage image = Loaded(BuildPcx(b));
  QImage canvas = Canvas(5, 1);
  {
    QPainter dc(&canvas);
    EXPECT_EQ(image.DrawCentered(nullptr, dc, 0, kMagenta), 1);  // plain: x = -2, y = -2
  }
  // Picture row 2, columns 2 to 6, is what remains: pixels 20 to 24. Pixel 22 is magenta and must
  // come out as magenta, since m_transparent was not set on this image.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(canvas.pixel(x, 0), Opaque(b.pixels[2 * 9 + x + 2])) << x;

  CPcxImage empty;
  QImage untouched = Canvas(5, 5);
  QPainter dc(&untouched);
  EXPECT_EQ(empty.DrawCentered(nullptr, dc, 0, kMagenta), 0);
  EXPECT_EQ(empty.Draw(nullptr, dc, 0, 0, kMagenta), 0);
  // This painter would otherwise stay active until the test ends; it has to let go of the canvas
  // before the comparison.
  dc.end();
  EXPECT_EQ(untouched, Canvas(5, 5));
}

TEST(PcxPainting, RepaintsDrawTheOneConvertedCopy) {
  // The copy made for painting, seen through the painting member.
  struct Probe : CPcxImage {
    qint64 PaintedKey(bool transparent) {
      const QImage* image = PaintImage(Bits().data(), Info().palette, BitCount(), transparent, kMagenta);
      // Equal cache keys mean the same image contents, so an unchanged key shows that no new copy
      // was converted. 0 stands for no image.
      return image != nullptr ? image->cacheKey() : 0;
    }
  };
  const std::vector<uint8_t> file = BuildPcx(PictureWithHoles(6, 4));
  Probe image;
  ASSERT_EQ(image.LoadFromMemory(file.data(), file.size()), 1);
  image.m_transparent = 1;
  QImage canvas = Canvas(8, 8);
  QPainter dc(&canvas);
  ASSERT_EQ(image.DrawCentered(nullptr, dc, 0, kMagenta), 1);
  const qint64 first = image.PaintedKey(true);
  ASSERT_NE(first, 0);
  for (int repaint = 0; repaint < 3; ++repaint) ASSERT_EQ(image.DrawCentered(nullptr, dc, 0, kMagenta), 1);
  EXPECT_EQ(image.PaintedKey(true), first);
  // Painting another way replaces the copy.
  EXPECT_NE(image.PaintedKey(false), first);
}

class ChildView : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

  std::string Folder() const { return m_dir.path().toStdString(); }
  void CopyArt(const char* name, const QString& as) {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(ArtFile(name)), m_dir.filePath(as)));
  }
  static QImage Grab(CChildView& view, int w, int h) {
    view.resize(w, h);
    // grab paints the widget into a pixmap, so the view need not be shown. RGB32 makes its pixels
    // comparable with opaque colours.
    return view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  QTemporaryDir m_dir;
};

TEST_F(ChildView, WithoutAPictureShowsOnlyTheWindowBackground) {
  // No setup.pcx, and a setup.pcx that is not a picture, look the same.
  for (bool badFile : {false, true}) {
    if (badFile) {
      QFile f(m_dir.filePath("setup.pcx"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The content is longer than the 128-byte header and starts with 10 as a PCX file does, but
      // its bits per pixel and planes read 10 as well. The file closes with this block, before the
      // view looks for it.
      f.write(QByteArray(300, '\x0A'));
    }
    CChildView view(Folder());
    EXPECT_FALSE(view.Picture().IsLoaded());
    QImage shot = Grab(view, 200, 150);
    const QRgb base = view.palette().color(QPalette::Base).rgb();
    const QRect inner = view.contentsRect();
    for (int y = inner.top(); y <= inner.bottom(); y += 7)
      for (int x = inner.left(); x <= inner.right(); x += 7) ASSERT_EQ(shot.pixel(x, y), base);
  }
}

TEST_F(ChildView, PaintsTheStartPictureCentredWithMagentaShowingTheBackground) {
  CopyArt("setup.pcx", "SETUP.PCX");  // the name matches without regard to case
  CChildView view(Folder());
  ASSERT_TRUE(view.Picture().IsLoaded());
  const CPcxImage& pic = view.Picture();
  const QRgb base = view.palette().color(QPalette::Base).rgb();

  for (QSize size : {QSize(800, 560), QSize(300, 200)}) {
    SCOPED_TRACE(size.width());
    QImage shot = Grab(view, size.width(), size.height());
    const QRect inner = view.contentsRect();
    // The casts keep the difference signed when the picture is wider than the view. Division
    // rounds towards zero: 301 columns in 200 give -101 / 2 = -50, and the view has to round the
    // same way to match.
    const int left = inner.left() + (inner.width() - int(pic.Width())) / 2;
    const int top = inner.top() + (inner.height() - int(pic.Height())) / 2;
    int magenta = 0, shown = 0;
    for (uint32_t y = 0; y < pic.Height(); y += 3)
      for (uint32_t x = 0; x < pic.Width(); x += 3) {
        QPoint at(left + int(x), top + int(y));
        if (!inner.contains(at)) continue;  // cut off by a small window
        uint32_t px = pic.PixelColour(x, y);
        QRgb want = px == kMagenta ? base : Opaque(px);
        magenta += px == kMagenta;
        ++shown;
        ASSERT_EQ(shot.pixel(at), want) << x << "," << y;
      }
    EXPECT_GT(magenta, 0);
    // Guards against a loop that compared next to nothing: at 300 x 200, one point in nine leaves
    // 6,700 at the most.
    EXPECT_GT(shown, 1000);
    if (size.width() == 800) {
      EXPECT_EQ(shot.pixel(inner.topLeft() + QPoint(2, 2)), base);
      SaveScreenshot(shot, "terminal-view.png");
    } else {
      // Cut evenly on both sides.
      const int cutLeft = inner.left() - left;
      // With 301 columns in a view from 0 to 199, left is -50: 50 columns are cut on the left and
      // -50 + 301 - 1 - 199 = 51 on the right. An odd difference cannot be split evenly, hence the
      // tolerance of 1.
      const int cutRight = left + int(pic.Width()) - 1 - inner.right();
      EXPECT_GT(cutLeft, 0);
      EXPECT_LE(std::abs(cutLeft - cutRight), 1);
      SaveScreenshot(shot, "terminal-view-small.png");
    }
  }
}

TEST(TerminalArt, StartPictureAndBitmapsAreInTheProgramFolder) {
  const QString bin = KELVAST_BIN_DIR;
  CPcxImage setup;
  ASSERT_EQ(setup.Load((bin + "/setup.pcx").toStdString()), 1);
  EXPECT_EQ(setup.BitCount(), 8u);
  EXPECT_LE(setup.Width(), 640u);
  EXPECT_LE(setup.Height(), 480u);
  EXPECT_EQ(setup.PixelColour(0, 0), kMagenta);
  EXPECT_EQ(setup.PixelColour(setup.Width() - 1, setup.Height() - 1), kMagenta);

  struct Bitmap {
    const char* file;
    QSize size;
  };
  // A default QSize is invalid, so bitmap139.png only has to load. The strips are 16 x 15 cells
  // side by side, five of them making 80 x 15.
  for (const Bitmap& b : {Bitmap{"bitmap139.png", QSize()}, Bitmap{"icon128.png", QSize(32, 32)},
                          Bitmap{"toolbar128.png", QSize(5 * 16, 15)},
                          Bitmap{"toolbar129.png", QSize(3 * 16, 15)},
                          Bitmap{"toolbar130.png", QSize(2 * 16, 15)}}) {
    SCOPED_TRACE(b.file);
    QImage image(bin + "/" + b.file);
    ASSERT_FALSE(image.isNull());
    if (b.size.isValid()) {
      EXPECT_EQ(image.size(), b.size);
    }
  }
  // The smaller strips are the full strip's display, calibration and about buttons.
  QImage full(bin + "/toolbar128.png"), three(bin + "/toolbar129.png"), two(bin + "/toolbar130.png");
  auto cell = [](const QImage& strip, int i) { return strip.copy(i * 16, 0, 16, 15); };
  EXPECT_EQ(cell(three, 0), cell(full, 0));
  EXPECT_EQ(cell(three, 1), cell(full, 1));
  EXPECT_EQ(cell(three, 2), cell(full, 4));
  EXPECT_EQ(cell(two, 1), cell(full, 4));
}

TEST(TerminalArt, FrameWithToolbarAndViewScreenshot) {
  const QString bin = KELVAST_BIN_DIR;
  plat::Resources::RegisterBitmap(128, bin + "/toolbar128.png");
  // The list holds five ids other than 0, as many as toolbar128.png has cells. Both registrations
  // come before LoadToolBar, which asks for number 128.
  plat::Resources::RegisterToolbar(128, {128, QSize(16, 15), {32771, 0, 32784, 32785, 0, 32786, 0, 57664}});
  plat::FrameWindow frame;
  auto* view = new CChildView(bin.toStdString());
  frame.SetClient(view);
  ASSERT_TRUE(frame.LoadToolBar(128));
  frame.setWindowIcon(QIcon(bin + "/icon128.png"));
  frame.resize(900, 620);
  frame.show();
  QImage shot = frame.grab().toImage();
  // Saved before the checks on it, so a failing run still leaves the picture to look at.
  SaveScreenshot(shot, "terminal-frame-art.png");
  EXPECT_TRUE(view->Picture().IsLoaded());
  // The picture: the art in the view, the toolbar's buttons drawn.
  EXPECT_GT(DistinctColours(shot, AreaIn(frame, *view)), 8) << "no art";
  const QToolBar* toolbar = frame.findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_GT(DistinctColours(shot, AreaIn(frame, *toolbar)), 8) << "no toolbar buttons";
  // The registrations are made through static calls and would otherwise outlast the frame and
  // reach later tests in the same process.
  plat::Resources::Clear();
}
