/*
 * Draws a round gauge with a scale, a needle and a read-out, and answers the dispatch calls that
 * get or put its settings. A put that Invoke accepts lands in a field, and Changed then asks the
 * widget for a repaint, which comes back through the paint handler to OnDraw. There NeedleAngle
 * turns scale values into angles and Polar turns angles into points, so ticks, numbers and needle
 * share one mapping. Painting runs from back to front, so the order of the blocks in OnDraw
 * decides what covers what.
 */
#include "CCalorixCtrl.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "CalorixIds.h"
#include "components/ControlModule.h"

namespace {

constexpr double kStartAngle = 225.0;  // lower end, degrees counter-clockwise from 3 o'clock
constexpr double kSweep = 270.0;       // clockwise to the upper end

QPointF Polar(QPointF centre, double radius, double degrees) {
  const double a = degrees * M_PI / 180.0;
  // The sine is subtracted because y grows downwards on the widget: 90 degrees gives the point
  // straight above the centre.
  return QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a));
}

QString Number(double v, double step) {
  // A tick meant to be zero can carry a rounding residue; with a step of 20, anything below 2e-8
  // in size prints as 0 and not as a tiny exponent.
  if (std::fabs(v) < std::fabs(step) * 1e-9) v = 0;
  return QString::number(v, 'g', 7);
}

}  // namespace

CCalorixCtrl::CCalorixCtrl(QWidget* parent, const plat::ControlInitRecord&) {
  plat::ControlModule::ObjectCreated();
  m_widget = new plat::ControlWidget(parent, QSize(160, 160));
  m_widget->SetPaintHandler([this](QPainter& p, const QRect& r) { OnDraw(p, r); });
}

CCalorixCtrl::~CCalorixCtrl() {
  if (m_widget) {
    // deleteLater leaves the widget alive until the event loop runs, and the handler captured
    // this, so it is taken off first.
    m_widget->SetPaintHandler(nullptr);
    m_widget->hide();
    m_widget->deleteLater();
  }
  plat::ControlModule::ObjectDestroyed();
}

void CCalorixCtrl::Changed() {
  if (m_widget) m_widget->update();
}

int32_t CCalorixCtrl::Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) {
  if (dispid == plat::DISPID_ABOUTBOX && kind == plat::InvokeKind::Method) return plat::S_OK;
  // The dispid is resolved to a pointer to its field, so that Get and Put share the code below for
  // all the properties.
  double* number = dispid == calorix::kDispidLowerEnd   ? &m_lower
                   : dispid == calorix::kDispidUpperEnd ? &m_upper
                   : dispid == calorix::kDispidValue    ? &m_value
                                                        : nullptr;
  int* whole = dispid == calorix::kDispidMajorTicks   ? &m_majorTicks
               : dispid == calorix::kDispidMinorTicks ? &m_minorTicks
               : dispid == calorix::kDispidDecimals   ? &m_decimals
                                                      : nullptr;
  bool* flag = dispid == calorix::kDispidShowValue  ? &m_showValue
               : dispid == calorix::kDispidShowBand ? &m_showBand
                                                    : nullptr;
  if (!number && !whole && !flag) return plat::DISP_E_MEMBERNOTFOUND;
  if (kind == plat::InvokeKind::Get) {
    value = number ? QVariant(*number) : whole ? QVariant(*whole) : QVariant(*flag);
    return plat::S_OK;
  }
  if (kind != plat::InvokeKind::Put) return plat::DISP_E_MEMBERNOTFOUND;
  bool ok = false;
  if (number) {
    const double v = value.toDouble(&ok);
    if (!ok) return plat::DISP_E_TYPEMISMATCH;
    // The dialogs put the reading again with every reply: an unchanged value needs no painting.
    if (v == *number) return plat::S_OK;
    *number = v;
  } else if (whole) {
    // Whole numbers out of range are clamped, not refused: 25 ticks become 20, 9 decimals become
    // 6, and negatives become 0.
    const int v = value.toInt(&ok);
    if (!ok) return plat::DISP_E_TYPEMISMATCH;
    *whole = std::clamp(v, 0, dispid == calorix::kDispidDecimals ? 6 : 20);
  } else {
    if (!value.canConvert<bool>()) return plat::DISP_E_TYPEMISMATCH;
    *flag = value.toBool();
  }
  Changed();
  return plat::S_OK;
}

// Picks a step of 1, 2 or 5 times a power of ten and returns its multiples inside the range. For 0
// to 100 with 8 divisions, rough is 12.5 and power 10; 10 is too small, so the step is 20 and the
// ticks are 0, 20, 40, 60, 80 and 100. An empty, reversed or non-finite range gives no ticks.
std::vector<double> CCalorixCtrl::ScaleSteps(double lower, double upper, int maxDivisions) {
  if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower || maxDivisions < 1)
    return {};
  const double rough = (upper - lower) / maxDivisions;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Stands when even 5 is too small: a rough step of 60 has power 10, and 50 falls short, so the
  // step is 100.
  double step = 10 * power;
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= rough * (1 - 1e-12)) {
      step = m * power;
      break;
    }
  std::vector<double> ticks;
  // The slack keeps a tick that rounding has pushed just past either end of the range.
  const double eps = step * 1e-9;
  // Ticks are multiples of the step, not offsets from the lower end: 5 to 100 in steps of 20
  // starts at 20. Multiplying k afresh keeps rounding errors from adding up.
  for (double k = std::ceil((lower - eps) / step); k * step <= upper + eps && ticks.size() <= size_t(maxDivisions) + 1; ++k)
    ticks.push_back(k * step);
  return ticks;
}

double CCalorixCtrl::NeedleAngle(double lower, double upper, double value) {
  if (!std::isfinite(lower) || !std::isfinite(upper) || upper <= lower || std::isnan(value))
    return kStartAngle;
  // Values beyond the scale rest at its ends. On 0 to 100, 25 gives 0.25 and an angle of 157.5
  // degrees, while 150 is held at 1 and gives -45.
  const double f = std::clamp((value - lower) / (upper - lower), 0.0, 1.0);
  return kStartAngle - f * kSweep;
}

void CCalorixCtrl::OnDraw(QPainter& p, const QRect& bounds) const {
  const double side = std::min(bounds.width(), bounds.height());
  if (side < 24) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  const QPointF c = QRectF(bounds).center();
  const double r = side / 2 - 1;

  // Bezel and face.
  QLinearGradient bezel(c.x(), c.y() - r, c.x(), c.y() + r);
  bezel.setColorAt(0, QColor(236, 238, 241));
  bezel.setColorAt(0.5, QColor(150, 156, 164));
  bezel.setColorAt(1, QColor(70, 74, 80));
  p.setPen(QPen(QColor(50, 52, 56), 1));
  p.setBrush(bezel);
  p.drawEllipse(c, r, r);
  const double face = r * 0.88;
  QRadialGradient faceFill(c.x() - face * 0.3, c.y() - face * 0.4, face * 1.6);
  faceFill.setColorAt(0, QColor(255, 255, 255));
  faceFill.setColorAt(1, QColor(222, 226, 232));
  p.setPen(QPen(QColor(90, 94, 100), 1));
  p.setBrush(faceFill);
  p.drawEllipse(c, face, face);

  // The same test as in NeedleAngle and ScaleSteps; without a valid range, band and scale are left
  // out, but the needle is still drawn, at the lower end.
  const bool rangeOk = std::isfinite(m_lower) && std::isfinite(m_upper) && m_upper > m_lower;
  const double tickOuter = face * 0.92;

  // The warm band over the top fifth of the scale.
  if (m_showBand && rangeOk) {
    const double bandR = tickOuter - face * 0.05;
    const QRectF arcBox(c.x() - bandR, c.y() - bandR, 2 * bandR, 2 * bandR);
    QPen band(QColor(226, 74, 51), face * 0.07, Qt::SolidLine, Qt::FlatCap);
    p.setPen(band);
    p.setBrush(Qt::NoBrush);
    const double from = kStartAngle - 0.8 * kSweep;
    // drawArc counts in sixteenths of a degree, and a negative span runs clockwise: this arc goes
    // from 9 to -45 degrees.
    p.drawArc(arcBox, int(std::lround(from * 16)), int(std::lround(-0.2 * kSweep * 16)));
    QPen mild(QColor(244, 180, 60), face * 0.07, Qt::SolidLine, Qt::FlatCap);
    p.setPen(mild);
    // The milder colour covers the fifth before that, from 63 down to 9 degrees, where the two
    // arcs meet.
    p.drawArc(arcBox, int(std::lround((kStartAngle - 0.6 * kSweep) * 16)),
              int(std::lround(-0.2 * kSweep * 16)));
  }

  // Scale: minor and major ticks, numbers.
  const std::vector<double> steps = ScaleSteps(m_lower, m_upper, m_majorTicks > 0 ? m_majorTicks : 8);
  QFont numberFont = p.font();
  numberFont.setPixelSize(std::max(7, int(face * 0.13)));
  p.setFont(numberFont);
  if (rangeOk) {
    // With fewer than two ticks there is no spacing to measure, so the whole range stands in for
    // it.
    const double stepSize = steps.size() >= 2 ? steps[1] - steps[0] : (m_upper - m_lower);
    if (m_minorTicks > 1) {
      // With a step of 20 and m_minorTicks at 5, minor ticks lie 4 apart; 0 or 1 draws none.
      const double minor = stepSize / m_minorTicks;
      const double first = std::ceil((m_lower - minor * 1e-9) / minor);
      p.setPen(QPen(QColor(60, 64, 70), std::max(1.0, face * 0.012)));
      // Minor ticks also fall where major ones go, and the longer, thicker major ticks drawn next
      // cover them. The count in n bounds the loop.
      for (double k = first, n = 0; k * minor <= m_upper + minor * 1e-9 && n < 400; ++k, ++n) {
        const double a = NeedleAngle(m_lower, m_upper, k * minor);
        p.drawLine(Polar(c, tickOuter, a), Polar(c, tickOuter - face * 0.06, a));
      }
    }
    p.setPen(QPen(QColor(25, 27, 30), std::max(1.5, face * 0.025), Qt::SolidLine, Qt::FlatCap));
    for (double v : steps) {
      const double a = NeedleAngle(m_lower, m_upper, v);
      p.drawLine(Polar(c, tickOuter, a), Polar(c, tickOuter - face * 0.12, a));
    }
    p.setPen(QColor(25, 27, 30));
    const double textR = tickOuter - face * 0.26;
    for (double v : steps) {
      const double a = NeedleAngle(m_lower, m_upper, v);
      const QPointF at = Polar(c, textR, a);
      const QRectF box(at.x() - face * 0.3, at.y() - face * 0.1, face * 0.6, face * 0.2);
      p.drawText(box, Qt::AlignCenter, Number(v, stepSize));
    }
  }

  // Read-out under the hub.
  if (m_showValue) {
    QFont readFont = numberFont;
    readFont.setBold(true);
    readFont.setPixelSize(std::max(8, int(face * 0.17)));
    p.setFont(readFont);
    const QRectF box(c.x() - face * 0.42, c.y() + face * 0.38, face * 0.84, face * 0.26);
    p.setPen(QPen(QColor(120, 124, 130), 1));
    p.setBrush(QColor(32, 36, 40));
    p.drawRoundedRect(box, face * 0.05, face * 0.05);
    p.setPen(QColor(120, 230, 120));
    // An infinite or NaN value reads as dashes, though the needle still takes a place: NaN and
    // minus infinity at the lower end, plus infinity at the upper.
    const QString text = std::isfinite(m_value) ? QString::number(m_value, 'f', m_decimals) : QString("---");
    p.drawText(box, Qt::AlignCenter, text);
  }

  // Needle and hub.
  const double a = NeedleAngle(m_lower, m_upper, m_value);
  QPainterPath needle;
  // The needle is a kite: a tip near the ticks, two shoulders at right angles to it beside the
  // centre, and a short tail opposite, with the hub painted over the middle.
  needle.moveTo(Polar(c, tickOuter - face * 0.04, a));
  needle.lineTo(Polar(c, face * 0.045, a + 90));
  needle.lineTo(Polar(c, face * 0.18, a + 180));
  needle.lineTo(Polar(c, face * 0.045, a - 90));
  needle.closeSubpath();
  p.setPen(QPen(QColor(120, 16, 16), 1));
  p.setBrush(QColor(204, 32, 32));
  p.drawPath(needle);
  QRadialGradient hub(c.x() - face * 0.03, c.y() - face * 0.03, face * 0.1);
  hub.setColorAt(0, QColor(140, 144, 150));
  hub.setColorAt(1, QColor(30, 32, 36));
  p.setPen(Qt::NoPen);
  p.setBrush(hub);
  p.drawEllipse(c, face * 0.08, face * 0.08);
  p.restore();
}
