/*
 * Shows a frameless window until its timer runs out or a key that yields text is pressed. Both
 * routes end in Finish, which calls the showMain callback and then closes the form, and closing
 * deletes it. The timer starts in the constructor, so the time counts from construction and not
 * from the first showing.
 */
#include "frmSplash.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "LedPictures.h"
#include "sync/TimeScale.h"

frmSplash::frmSplash(std::function<void()> showMain, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_showMain(std::move(showMain)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  Image1 = new QLabel(this);
  Image1->setPixmap(LedPictures::Lamp(QColor(40, 170, 70), 96));
  Image1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Image1);
  auto* title = new QLabel(QStringLiteral("KELVAST(T)"), this);
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setPointSize(20);
  f.setBold(true);
  title->setFont(f);
  layout->addWidget(title);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
  Timer1->start(static_cast<int>(plat::TimeScale::Scale(1500)));
  resize(500, 292);
}

void frmSplash::Timer1_Timer() { Finish(); }

void frmSplash::keyPressEvent(QKeyEvent* event) {
  // Keys without text, such as Shift or the arrows, do not end the splash.
  if (!event->text().isEmpty())
    Finish();
  else
    QWidget::keyPressEvent(event);
}

void frmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  p.setPen(QPen(Qt::black, 2));
  p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void frmSplash::Finish() {
  if (m_done) return;
  // Set before the callback runs, so a key press or timeout handled during showMain cannot call it
  // a second time.
  m_done = true;
  Timer1->stop();
  // The main form comes first: by default Qt quits the application when its last visible window
  // closes.
  if (m_showMain) m_showMain();
  close();
}
