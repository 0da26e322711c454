#pragma once
// A progress bar addressed the way the programs use it: range, position, step. A default-made
// ProgressCtrl (no such control) ignores everything and answers 0.
#include <QPointer>
#include <QProgressBar>

namespace plat {

class ProgressCtrl {
 public:
  explicit ProgressCtrl(QProgressBar* bar = nullptr) : m_bar(bar) {}

  // Gives a new bar the look of a progress control: its empty track is a recessed grey, not the
  // white of an entry field, so an idle bar (position at the lower end) still reads as a progress
  // bar at rest.
  static void SetRestLook(QProgressBar* bar);

  bool IsValid() const { return !m_bar.isNull(); }
  QProgressBar* Widget() const { return m_bar.data(); }

  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);  // clamped to the range; returns the previous position
  int GetPos() const;
  int OffsetPos(int delta);
  int SetStep(int step);  // returns the previous step (10 at first)
  // Advances by the step; past the upper end it starts again from the lower end.
  int StepIt();

 private:
  QPointer<QProgressBar> m_bar;
};

}  // namespace plat
