/*
 * Drives the gauge, label and button controls, and a dialog that also holds a lamp, through their
 * setters and by dispid, then judges them by what reaches the Qt widget: palette, font, paint
 * events or a grabbed picture. The fixture registers the modules first, and each control is
 * created under a parent before it is used. Waits run the event loop, since painting and widget
 * deletion may come after the call that caused them. The picture checks ask for minimum counts of
 * pixels or colours, not for an exact image.
 */
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <cmath>
#include <limits>

#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "ComponentFixture.h"
#include "PictureChecks.h"

namespace {

using GaugeTest = ComponentFixture;
using FormsTest = ComponentFixture;

TEST_F(GaugeTest, EndsAndValueAreDoublesByDispid) {
  QWidget parent;
  CCalorix gauge;
  ASSERT_TRUE(gauge.Create(&parent));
  gauge.SetUpperEnd(310);
  gauge.SetLowerEnd(-60);
  gauge.SetValue(212.1);
  EXPECT_DOUBLE_EQ(gauge.GetLowerEnd(), -60);
  EXPECT_DOUBLE_EQ(gauge.GetUpperEnd(), 310);
  EXPECT_DOUBLE_EQ(gauge.GetValue(), 212.1);
  EXPECT_TRUE(gauge.SetProperty(8, 7));  // an integer is taken as a double
  EXPECT_DOUBLE_EQ(gauge.GetValue(), 7);
  // Text that is no number is refused with a type mismatch, while 9 is a dispid the gauge doesn't
  // have, so that read gives an invalid variant and a different error.
  EXPECT_FALSE(gauge.SetProperty(8, QString("hot")));
  EXPECT_EQ(gauge.LastResult(), plat::DISP_E_TYPEMISMATCH);
  EXPECT_FALSE(gauge.GetProperty(9).isValid());
  EXPECT_EQ(gauge.LastResult(), plat::DISP_E_MEMBERNOTFOUND);

  // Out-of-range, reversed and non-finite settings still paint the dial without fault.
  gauge.GetWidget()->resize(120, 120);
  // In order: a value above the upper end, reversed ends, a span of zero, a value that is not a
  // number, and a span of 2e300, which a double still holds.
  for (auto [lo, hi, v] : {std::tuple{0.0, 6.0, 9.0}, {850.0, 0.0, 3.0}, {0.0, 0.0, 0.0},
                           {0.0, 1200.0, std::numeric_limits<double>::quiet_NaN()},
                           {-1e300, 1e300, 0.0}}) {
    gauge.SetLowerEnd(lo);
    gauge.SetUpperEnd(hi);
    gauge.SetValue(v);
    const QImage dial = gauge.GetWidget()->grab().toImage();
    EXPECT_GT(DistinctColours(dial, dial.rect()), 8) << lo << " " << hi << " " << v;
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  // Returning false lets the event go on to the widget; true would swallow it and the widget would
  // never paint.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(GaugeTest, TheSameValueAgainIsNotPaintedAgain) {
  QWidget parent;
  parent.resize(200, 200);
  CCalorix gauge;
  ASSERT_TRUE(gauge.Create(&parent));
  gauge.GetWidget()->resize(160, 160);
  PaintCounter counter;
  gauge.GetWidget()->installEventFilter(&counter);
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  gauge.SetValue(21.5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
  // The wait above may be satisfied by the paint from showing the window, so a paint for 21.5 can
  // still be pending. It is drained here, or it would be counted against the repeated puts below.
  QCoreApplication::processEvents();
  const int painted = counter.paints;

  // Every reply puts the reading again; each put has its chance to be painted.
  for (int i = 0; i < 5; ++i) {
    gauge.SetValue(21.5);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(counter.paints, painted);
  gauge.SetValue(21.6);  // a new reading is painted
  EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > painted; }));
}

TEST_F(FormsTest, LabelTakesCaptionSystemColoursAndTheLcdFace) {
  QWidget parent;
  CLabelControl label;
  ASSERT_TRUE(label.Create(&parent));
  EXPECT_EQ(label.GetBackColor(), CFormsControl::kBtnFace);
  // The two escaped bytes are the degree sign in UTF-8, so this also checks that a std::string
  // caption is decoded as UTF-8.
  label.SetCaption(std::string("TEMPERATURA RILEVATA \xC2\xB0"));
  EXPECT_EQ(label.GetCaption(), QString::fromUtf8("TEMPERATURA RILEVATA \xC2\xB0"));

  QWidget* w = label.GetWidget();
  // Red is the low byte: 0x0000FF becomes QColor(255, 0, 0), and 0x00C600 becomes green 198, since
  // 0xC6 is 198.
  label.SetBackColor(0x0000FF);  // 0x00BBGGRR
  label.SetForeColor(0x00C600);
  EXPECT_EQ(w->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(0, 198, 0));
  // A system colour reads back as the constant that was put, while the widget's palette gets the
  // colour it stands for, here the parent's button colours.
  label.SetBackColor(CFormsControl::kBtnFace);
  label.SetForeColor(CFormsControl::kBtnText);
  EXPECT_EQ(label.GetForeColor(), CFormsControl::kBtnText);
  EXPECT_EQ(w->palette().color(QPalette::Window), parent.palette().color(QPalette::Button));
  EXPECT_EQ(w->palette().color(QPalette::WindowText), parent.palette().color(QPalette::ButtonText));

  QFont lcd("LcdD");
  lcd.setPointSize(18);
  label.SetFont(lcd);
  // QFontInfo tells which font is really in use, whereas w->font() would only repeat the name
  // asked for.
  EXPECT_TRUE(QFontInfo(w->font()).family().startsWith("DSEG")) << QFontInfo(w->font()).family().toStdString();
  EXPECT_EQ(w->font().pointSize(), 18);
  label.SetFontName("Courier New");
  const QFontMetrics metrics(w->font());
  // Equal widths for a narrow and a wide letter show a fixed-pitch face, whichever font stands in
  // for Courier New on this machine.
  EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W'));
}

TEST_F(FormsTest, ButtonClickReachesTheSinkEvenWhenTheSinkDropsTheButton) {
  QWidget parent;
  parent.resize(200, 100);
  auto button = std::make_unique<CCommandButton>();
  ASSERT_TRUE(button->Create(&parent));
  button->SetCaption(QString("ESCI"));
  parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
  int clicks = 0;
  button->OnClick([&] { ++clicks; });
  QTest::mouseClick(button->GetWidget(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  // A dialog that ends on the click drops its controls from inside the click.
  QPointer<QWidget> widget = button->GetWidget();
  // Resetting the pointer destroys the button while its own click is still being delivered, so the
  // rest of the click must not depend on that object.
  button->OnClick([&] {
    ++clicks;
    button.reset();
  });
  QTest::mouseClick(widget, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(button);
  // The widget may outlive the button object until the event loop deletes it, so up to five
  // seconds are allowed for the QPointer to become null.
  EXPECT_TRUE(QTest::qWaitFor([&] { return widget.isNull(); }, 5000));
}

// The live display's controls together, drawn.
TEST_F(FormsTest, DialogWithGaugeLampLabelsAndButtonWorksOffscreen) {
  QDialog dlg;
  dlg.setWindowTitle("Temperature");
  dlg.resize(420, 250);
  // Declared after dlg, so the controls are destroyed before the dialog that is their widgets'
  // parent.
  CLabelControl heading, lcd;
  CCalorix gauge;
  CRedmark lamp;
  CCommandButton exit;
  ASSERT_TRUE(heading.Create(&dlg));
  ASSERT_TRUE(lcd.Create(&dlg));
  ASSERT_TRUE(gauge.Create(&dlg));
  // Six little-endian words: zero, the version, the extent twice, the mask and Value. A7 01 00 00
  // is 0x1A7, or 423, and the last word is 0x002800, a dark green that SetValue replaces below.
  std::vector<uint8_t> record = {0, 0, 0, 0, 0, 0, 1, 0, 0xA7, 1, 0, 0, 0xA7, 1, 0, 0, 0, 0, 0, 0, 0, 0x28, 0, 0};
  ASSERT_TRUE(lamp.Create(&dlg, {record, {}}));
  ASSERT_TRUE(exit.Create(&dlg));

  heading.GetWidget()->setGeometry(16, 14, 180, 20);
  heading.SetCaption(QString("TEMPERATURA RILEVATA"));
  heading.SetBackColor(CFormsControl::kBtnFace);
  heading.SetForeColor(CFormsControl::kBtnText);
  lcd.GetWidget()->setGeometry(16, 40, 180, 52);
  QFont lcdFont("LcdD");
  lcdFont.setPixelSize(30);
  lcd.SetFont(lcdFont);
  lcd.SetBackColor(0x000000);
  lcd.SetForeColor(0x00C600);
  lcd.SetTextAlign(CLabelControl::kAlignRight);
  lcd.SetCaption(QString("212.1"));
  gauge.GetWidget()->setGeometry(230, 14, 170, 170);
  gauge.SetUpperEnd(310);
  gauge.SetLowerEnd(-60);
  gauge.SetValue(212.1);
  lamp.GetWidget()->move(16, 110);
  lamp.SetValue(0x00FF00);
  exit.GetWidget()->setGeometry(16, 200, 100, 30);
  exit.SetCaption(QString("ESCI"));
  exit.SetBackColor(CFormsControl::kBtnFace);
  exit.SetForeColor(CFormsControl::kBtnText);
  exit.OnClick([&] { dlg.done(7); });

  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // Saving doesn't create folders, so the directory has to exist first. The picture is written
  // before the checks on it, so it is there to look at when one fails.
  QDir().mkpath(KELVAST_SCREENSHOT_DIR);
  const QImage shot = dlg.grab().toImage();
  EXPECT_TRUE(shot.save(QString(KELVAST_SCREENSHOT_DIR) + "/controls-dialog.png"));
  // The picture: green digits in the LCD, the gauge drawn, the lamp green, dark text on the
  // heading and the button.
  EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *lcd.GetWidget()), QColor(0, 198, 0), 120), 20) << "no lit digits";
  EXPECT_GT(DistinctColours(shot, AreaIn(dlg, *gauge.GetWidget())), 8) << "no gauge";
  EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *lamp.GetWidget()), QColor(0, 255, 0)), 20) << "lamp not green";
  // The area is drawn in by four pixels on each side, so that a dark border isn't counted as
  // caption text; the heading's 180 by 20 leaves 172 by 12.
  for (QWidget* text : {heading.GetWidget(), exit.GetWidget()})
    EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *text).adjusted(4, 4, -4, -4), Qt::black, 150), 8) << "no caption";

  // The click runs the sink set above, whose done(7) hides the dialog and stores 7 as its result.
  QTest::mouseClick(exit.GetWidget(), Qt::LeftButton);
  EXPECT_EQ(dlg.result(), 7);
  EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
