/*
 * Drives a QProgressBar through range, position and step calls. Positions are brought into range
 * before they reach the bar, because Qt ignores a setValue outside it. The step is kept as a
 * property on the bar itself, so several ProgressCtrl objects on one bar share it.
 */
#include "ui/ProgressCtrl.h"

#include <QPalette>
#include <QVariant>
#include <algorithm>

namespace plat {
namespace {
constexpr const char* kStep = "kelvastStep";
}

void ProgressCtrl::SetRestLook(QProgressBar* bar) {
  if (bar == nullptr) return;
  QPalette palette = bar->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window).darker(118));
  bar->setPalette(palette);
}

void ProgressCtrl::SetRange(int lower, int upper) {
  if (!m_bar) return;
  const int pos = m_bar->value();
  // An upper end below the lower one gives an empty range at lower.
  m_bar->setRange(lower, std::max(lower, upper));
  m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
}

void ProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = m_bar ? m_bar->minimum() : 0;
  upper = m_bar ? m_bar->maximum() : 0;
}

int ProgressCtrl::SetPos(int pos) {
  if (!m_bar) return 0;
  const int old = GetPos();
  m_bar->setValue(std::clamp(pos, m_bar->minimum(), m_bar->maximum()));
  return old;
}

int ProgressCtrl::GetPos() const {
  if (!m_bar) return 0;
  // A bar that was never set reports minimum - 1 in Qt; the position starts at the lower end.
  return std::max(m_bar->value(), m_bar->minimum());
}

int ProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

int ProgressCtrl::SetStep(int step) {
  if (!m_bar) return 0;
  const QVariant old = m_bar->property(kStep);
  m_bar->setProperty(kStep, step);
  return old.isValid() ? old.toInt() : 10;
}

int ProgressCtrl::StepIt() {
  if (!m_bar) return 0;
  const QVariant s = m_bar->property(kStep);
  const int step = s.isValid() ? s.toInt() : 10;
  const int old = GetPos();
  long long next = static_cast<long long>(old) + step;
  const int lo = m_bar->minimum();
  const int hi = m_bar->maximum();
  // Carries the overshoot over: in 0 to 100, a step of 10 from 95 gives 105 and lands on 5.
  // Reaching 100 exactly stays there. The sum is a long long so that it cannot overflow.
  if (next > hi) next = lo + (hi > lo ? (next - lo) % (hi - lo) : 0);
  if (next < lo) next = lo;
  m_bar->setValue(static_cast<int>(next));
  return old;
}

}  // namespace plat
