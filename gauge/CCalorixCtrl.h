#pragma once
// The temperature gauge: a round dial with a 270-degree scale between the lower and the upper end,
// numbered major ticks, minor ticks, a needle and a read-out of the value. Values beyond the ends
// park the needle at the nearer end; the read-out still shows the value.
#include <QPointer>
#include <QString>
#include <vector>

#include "components/Control.h"
#include "components/ControlWidget.h"

class CCalorixCtrl : public plat::Control {
 public:
  CCalorixCtrl(QWidget* parent, const plat::ControlInitRecord& init);
  ~CCalorixCtrl() override;
  CCalorixCtrl(const CCalorixCtrl&) = delete;
  CCalorixCtrl& operator=(const CCalorixCtrl&) = delete;

  QWidget* Widget() override { return m_widget; }
  int32_t Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) override;
  void SetEventSink(EventSink) override {}

  void OnDraw(QPainter& painter, const QRect& bounds) const;

  double lowerEnd() const { return m_lower; }
  double upperEnd() const { return m_upper; }
  double value() const { return m_value; }

  // The numbered ticks of a scale from lower to upper: a 1, 2 or 5 times a power of ten step
  // giving at most maxDivisions divisions (both ends included when they fall on a step).
  static std::vector<double> ScaleSteps(double lower, double upper, int maxDivisions);
  // The needle's angle in degrees (counter-clockwise from 3 o'clock): 225 at the lower end,
  // -45 at the upper end; an empty or reversed range puts it at the lower end.
  static double NeedleAngle(double lower, double upper, double value);

 private:
  void Changed();

  QPointer<plat::ControlWidget> m_widget;
  double m_lower = 0;
  double m_upper = 100;
  double m_value = 0;
  int m_majorTicks = 0;
  int m_minorTicks = 5;
  int m_decimals = 1;
  bool m_showValue = true;
  bool m_showBand = true;
};
