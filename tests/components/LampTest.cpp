#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>

#include "CRedmark.h"
#include "ComponentFixture.h"

namespace {

// The init record of a lamp in a dialog template: a zero word, the version, the extent, the
// stock-property mask and Value, little-endian; cut or padded with zero bytes to size.
std::vector<uint8_t> InitRecord(uint32_t cx, uint32_t cy, uint32_t value, size_t size = 24) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : {0u, 0x00010000u, cx, cy, 0u, value})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  bytes.resize(size, 0);
  return bytes;
}

// The widget as painted onto a magenta ground, so unpainted pixels show.
QImage Picture(QWidget* w) {
  QImage image(w->size(), QImage::Format_RGB32);
  image.fill(QColor(255, 0, 255));
  w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Runs answer on the next modal window that opens.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start();
}

using LampTest = ComponentFixture;

TEST_F(LampTest, InitRecordsOfTheDialogTemplatesLoad) {
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    long value;
    QSize pixels;
  } cases[] = {
      {"dialog 131", InitRecord(423, 423, 0x002800), 0x002800, {16, 16}},
      {"dialog 145", InitRecord(397, 423, 0x002800), 0x002800, {15, 16}},
      {"dialog 147", InitRecord(397, 423, 0x002800, 36), 0x002800, {15, 16}},
      {"dialog 150", InitRecord(397, 423, 0x808080), 0x808080, {15, 16}},
      {"no state", {}, 0x808080, {16, 16}},
      {"cut short", InitRecord(397, 423, 0x0000FF, 20), 0x808080, {16, 16}},
  };
  QWidget parent;
  for (const Case& c : cases) {
    CRedmark lamp;
    ASSERT_TRUE(lamp.Create(&parent, {c.record, {}})) << c.name;
    EXPECT_EQ(lamp.GetValue(), c.value) << c.name;
    EXPECT_EQ(lamp.GetWidget()->size(), c.pixels) << c.name;
  }
}

TEST_F(LampTest, SettingValueRepaintsAtOnceAndNewLampIsGrey) {
  QWidget parent;
  parent.resize(40, 40);
  CRedmark lamp, fresh;
  ASSERT_TRUE(lamp.Create(&parent, {InitRecord(423, 423, 0x002800), {}}));
  ASSERT_TRUE(fresh.Create(&parent));
  fresh.GetWidget()->move(20, 0);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

  EXPECT_EQ(Picture(fresh.GetWidget()).pixelColor(8, 8), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(Picture(lamp.GetWidget()).pixelColor(8, 8), QColor(0x00, 0x28, 0x00));

  // The put schedules a repaint; the next paint shows green.
  bool painted = false;
  struct PaintSpy : QObject {
    bool* flag;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) *flag = true;
      return false;
    }
  } spy;
  spy.flag = &painted;
  lamp.GetWidget()->installEventFilter(&spy);
  lamp.SetValue(0x00FF00);
  EXPECT_EQ(lamp.GetValue(), 0x00FF00);
  EXPECT_TRUE(QTest::qWaitFor([&] { return painted; }, 5000));
  EXPECT_EQ(Picture(lamp.GetWidget()).pixelColor(8, 8), QColor(0, 255, 0));
  // 0x00BBGGRR, used as it stands: red is the low byte.
  lamp.SetValue(0x0000FF);
  EXPECT_EQ(Picture(lamp.GetWidget()).pixelColor(8, 8), QColor(255, 0, 0));
  lamp.GetWidget()->removeEventFilter(&spy);
}

TEST_F(LampTest, SixteenPixelLampHasItsHighlightChordInTheUpperLeft) {
  QWidget parent;
  CRedmark lamp;
  ASSERT_TRUE(lamp.Create(&parent, {InitRecord(423, 423, 0x00FF0000), {}}));  // blue
  ASSERT_EQ(lamp.GetWidget()->size(), QSize(16, 16));
  const QImage image = Picture(lamp.GetWidget());
  QDir().mkpath(KELVAST_SCREENSHOT_DIR);
  image.save(QString(KELVAST_SCREENSHOT_DIR) + "/lamp-16.png");

  // dx = dy = 2: the chord's ellipse is bounded by (2, 2, 14, 18); the radials run through
  // (6, 4) and (3, 7), so the white cap lies within columns 2..6 and rows 2..7.
  int white = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (image.pixelColor(x, y) == QColor(Qt::white)) {
        ++white;
        EXPECT_TRUE(x >= 2 && x <= 6 && y >= 2 && y <= 7) << "white at " << x << "," << y;
      }
  EXPECT_GE(white, 5);
  EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));
  // Outline black, inside the value, corners left unpainted.
  EXPECT_EQ(image.pixelColor(8, 0), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(8, 15), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(10, 10), QColor(0, 0, 255));
  for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)})
    EXPECT_EQ(image.pixelColor(corner), QColor(255, 0, 255));
}

TEST_F(LampTest, AboutBoxAndPropertyVerbShowTheirDialogs) {
  QWidget parent;
  CRedmark lamp;
  ASSERT_TRUE(lamp.Create(&parent));
  QString title, line;
  AnswerNextModal([&](QWidget* modal) {
    title = modal->windowTitle();
    for (QLabel* l : modal->findChildren<QLabel*>())
      if (!l->text().isEmpty() && line.isEmpty()) line = l->text();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  lamp.AboutBox();
  EXPECT_EQ(title, "About Redmark Control");
  EXPECT_EQ(line, "Redmark Control, Version 1.0");

  QStringList pages;
  int pageChildren = -1;
  AnswerNextModal([&](QWidget* modal) {
    if (auto* tabs = modal->findChild<QTabWidget*>()) {
      for (int i = 0; i < tabs->count(); ++i) pages << tabs->tabText(i);
      pageChildren = int(tabs->widget(0)->findChildren<QWidget*>().size());
    }
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(lamp.GetControl()->DoVerb(plat::OLEIVERB_PROPERTIES), plat::S_OK);
  EXPECT_EQ(pages, QStringList{"General"});
  EXPECT_EQ(pageChildren, 0);

  // The verb list: Edit (the primary verb) activates the lamp in place and opens nothing;
  // Properties answers to its place in the list too; there is no third verb.
  parent.show();
  EXPECT_EQ(lamp.GetControl()->DoVerb(plat::OLEIVERB_PRIMARY), plat::S_OK);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(lamp.GetControl()->Widget()->isVisible());
  bool framed = false;
  AnswerNextModal([&](QWidget* modal) {
    framed = modal->findChild<QTabWidget*>() != nullptr;
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(lamp.GetControl()->DoVerb(1), plat::S_OK);
  EXPECT_TRUE(framed);
  EXPECT_EQ(lamp.GetControl()->DoVerb(2), plat::E_NOTIMPL);
}

// The activity lamp changes colour with every reply: only the lamp is painted again, not the
// window beneath it, whose colour still shows at the lamp's corners.
TEST_F(LampTest, NewColourRepaintsTheLampAloneAndItsCornersStillShowTheWindow) {
  QWidget parent;
  parent.resize(40, 40);
  QPalette palette = parent.palette();
  palette.setColor(QPalette::Window, QColor(10, 20, 200));
  parent.setPalette(palette);
  parent.setAutoFillBackground(true);
  CRedmark lamp;
  ASSERT_TRUE(lamp.Create(&parent, {InitRecord(423, 423, 0x002800), {}}));
  lamp.GetWidget()->move(8, 8);
  struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } window, face;
  parent.installEventFilter(&window);
  lamp.GetWidget()->installEventFilter(&face);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.count > 0 && face.count > 0; }, 5000));

  for (long colour : {0x005000L, 0x00A000L, 0x00FF00L}) {
    window.count = 0;
    const int before = face.count;
    lamp.SetValue(colour);
    ASSERT_TRUE(QTest::qWaitFor([&] { return face.count > before; }, 5000));
    EXPECT_EQ(window.count, 0) << "the window beneath the lamp was painted again";
  }
  const QImage shown = parent.grab().toImage();
  EXPECT_EQ(shown.pixelColor(16, 16), QColor(0, 255, 0));
  EXPECT_EQ(shown.pixelColor(8, 8), QColor(10, 20, 200)) << "corner";
  parent.removeEventFilter(&window);
  lamp.GetWidget()->removeEventFilter(&face);
}

TEST_F(LampTest, ValueRejectsWhatIsNoNumberAndUnknownMembersFail) {
  CRedmark lamp;
  ASSERT_TRUE(lamp.Create(nullptr));
  EXPECT_FALSE(lamp.SetProperty(1, QString("green")));
  EXPECT_EQ(lamp.LastResult(), plat::DISP_E_TYPEMISMATCH);
  EXPECT_EQ(lamp.GetValue(), 0x808080);
  EXPECT_FALSE(lamp.GetProperty(2).isValid());
  EXPECT_EQ(lamp.LastResult(), plat::DISP_E_MEMBERNOTFOUND);
}

}  // namespace
