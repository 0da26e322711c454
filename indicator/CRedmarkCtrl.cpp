#include "CRedmarkCtrl.h"

#include <QDialog>
#include <QBitmap>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "CRedmarkPropPage.h"
#include "RedmarkIds.h"
#include "components/ControlModule.h"
#include "components/OleColor.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& bytes, size_t index) {
  const size_t at = index * 4;
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

int HimetricToPixels(int himetric, int dpi) {
  return static_cast<int>(std::lround(himetric * static_cast<double>(dpi) / 2540.0));
}

// Dialog units of the about box ("MS Sans Serif" 8) to pixels.
QRect Dlu(int x, int y, int cx, int cy) { return QRect(x * 3 / 2, y * 13 / 8, cx * 3 / 2, cy * 13 / 8); }

// A point on the ellipse centred at c with radii rx, ry along the radial of angle a (radians,
// counter-clockwise, y up).
QPointF OnEllipse(QPointF c, double rx, double ry, double a) {
  const double dx = std::cos(a), dy = -std::sin(a);
  const double t = 1.0 / std::sqrt((dx / rx) * (dx / rx) + (dy / ry) * (dy / ry));
  return QPointF(c.x() + t * dx, c.y() + t * dy);
}

}  // namespace

// Keeps the lamp widget's mask on the pixels the lamp paints, as its size changes. Inside the
// mask the lamp paints every pixel itself, so the widget counts as opaque there: a new colour
// repaints the lamp alone, and what lies beneath it (showing at its corners) is not painted again
// with every step of the activity lamp.
class CRedmarkCtrl::Shape : public QObject {
 public:
  Shape(QWidget* lamp, const CRedmarkCtrl* owner) : QObject(lamp), m_owner(owner) {
    lamp->setAttribute(Qt::WA_OpaquePaintEvent);
    lamp->installEventFilter(this);
    Fit(lamp);
  }
  void Detach() { m_owner = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched == parent()) Fit(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void Fit(QWidget* lamp) {
    const QSize size = lamp->size();
    if (!m_owner || size.isEmpty()) return;
    QImage shape(size, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    m_owner->DrawLamp(p, QRect(QPoint(0, 0), size));
    p.end();
    lamp->setMask(QBitmap::fromImage(shape.createAlphaMask()));
  }

  const CRedmarkCtrl* m_owner;
};

CRedmarkCtrl::CRedmarkCtrl(QWidget* parent, const plat::ControlInitRecord& init)
    : m_penBlack(QColor(0, 0, 0), 1),
      m_penWhite(QColor(255, 255, 255), 1),
      m_brushWhite(QColor(255, 255, 255)) {
  plat::ControlModule::ObjectCreated();
  if (!DoPropExchange(init.bytes)) MakeFillBrush();
  const int dpi = parent ? parent->logicalDpiX() : 96;
  m_widget = new plat::ControlWidget(
      parent, QSize(HimetricToPixels(m_extent.width(), dpi), HimetricToPixels(m_extent.height(), dpi)));
  m_widget->SetPaintHandler([this](QPainter& p, const QRect& r) { OnDraw(p, r); });
  m_shape = new Shape(m_widget, this);
}

CRedmarkCtrl::~CRedmarkCtrl() {
  if (m_widget) {
    // Deferred, so a container may drop the control from inside one of the widget's own events.
    m_widget->SetPaintHandler(nullptr);
    if (m_shape) m_shape->Detach();
    m_widget->hide();
    m_widget->deleteLater();
  }
  plat::ControlModule::ObjectDestroyed();
}

bool CRedmarkCtrl::DoPropExchange(const std::vector<uint8_t>& record) {
  if (record.size() < 24) {
    OnResetState();
    return false;
  }
  // Word 1 is the version; every version so far stores the same layout.
  const uint32_t cx = Word(record, 2), cy = Word(record, 3);
  // An extent beyond a metre is no lamp; keep the default then.
  if (cx > 0 && cy > 0 && cx <= 100000 && cy <= 100000) m_extent = QSize(int(cx), int(cy));
  m_value = Word(record, 5);
  MakeFillBrush();
  return true;
}

void CRedmarkCtrl::OnResetState() {
  m_value = kResetValue;
  MakeFillBrush();
}

// The value is the brush colour as it stands, even in the system-colour form.
void CRedmarkCtrl::MakeFillBrush() { m_brushFill = QBrush(plat::OleColor::FromColorRef(m_value)); }

CRedmarkCtrl::ChordBox CRedmarkCtrl::HighlightBox(const QRect& bounds) {
  const int left = bounds.left(), top = bounds.top();
  const int right = left + bounds.width(), bottom = top + bounds.height();
  const int dx = (right - left) / 7, dy = (bottom - top) / 7;
  // The box reaches below the lamp (bottom + dy), which keeps the cap small and high.
  return ChordBox{left + dx, top + dy, right - dx, bottom + dy};
}

void CRedmarkCtrl::OnDraw(QPainter& painter, const QRect& bounds) const {
  // The activity lamp is painted again with every reply, and its picture changes only with its
  // colour and size: it is drawn once for each and then copied. Drawn without antialiasing,
  // every pixel is either the lamp's own, opaque, or left alone, so the copy is the same picture.
  // A painter that scales, turns or blends draws the lamp itself.
  QPaintDevice* device = painter.device();
  const bool copyable = device && device->devicePixelRatio() == 1.0 &&
                        painter.deviceTransform().type() <= QTransform::TxTranslate &&
                        painter.opacity() == 1.0 &&
                        painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                        !bounds.isEmpty() && bounds.width() <= 1024 && bounds.height() <= 1024;
  if (!copyable) return DrawLamp(painter, bounds);
  if (m_pictureSize != bounds.size()) {
    m_pictures.clear();
    m_pictureSize = bounds.size();
  }
  const QRgb colour = m_brushFill.color().rgba();
  auto it = m_pictures.find(colour);
  if (it == m_pictures.end()) {
    // The activity lamp cycles through a few colours; a lamp set to many keeps the latest.
    if (m_pictures.size() >= 8) m_pictures.clear();
    QImage picture(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    DrawLamp(p, QRect(QPoint(0, 0), bounds.size()));
    p.end();
    it = m_pictures.emplace(colour, std::move(picture)).first;
  }
  painter.drawImage(bounds.topLeft(), it->second);
}

void CRedmarkCtrl::DrawLamp(QPainter& painter, const QRect& bounds) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The lamp: an ellipse filling the bounds, black outline, inside Value.
  painter.setPen(m_penBlack);
  painter.setBrush(m_brushFill);
  painter.drawEllipse(QRect(bounds.left(), bounds.top(), bounds.width() - 1, bounds.height() - 1));

  // The highlight: a chord of the ellipse of the chord box, running counter-clockwise from the
  // radial through (x1 + w/3, y1 + h/7) to the radial through (x1 + w/7, y1 + h/3).
  const ChordBox b = HighlightBox(bounds);
  const int w = b.x2 - b.x1, h = b.y2 - b.y1;
  if (w > 2 && h > 2) {
    // Pixel centres: the ellipse covers columns x1 .. x2-1 and rows y1 .. y2-1.
    const QPointF c((b.x1 + b.x2 - 1) / 2.0, (b.y1 + b.y2 - 1) / 2.0);
    const double rx = (w - 1) / 2.0, ry = (h - 1) / 2.0;
    const QPointF start(b.x1 + w / 3, b.y1 + h / 7), end(b.x1 + w / 7, b.y1 + h / 3);
    const double a0 = std::atan2(-(start.y() - c.y()), start.x() - c.x());
    double a1 = std::atan2(-(end.y() - c.y()), end.x() - c.x());
    while (a1 <= a0) a1 += 2 * M_PI;
    QPolygonF chord;
    constexpr int kSteps = 48;
    for (int i = 0; i <= kSteps; ++i) chord << OnEllipse(c, rx, ry, a0 + (a1 - a0) * i / kSteps);
    painter.setPen(m_penWhite);
    painter.setBrush(m_brushWhite);
    painter.drawPolygon(chord);  // closed by the straight chord
  }
  painter.restore();
}

void CRedmarkCtrl::OnValueChanged() {
  m_modified = true;
  MakeFillBrush();
  if (m_widget) m_widget->update();
}

int32_t CRedmarkCtrl::Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) {
  if (dispid == redmark::kDispidValue) {
    if (kind == plat::InvokeKind::Get) {
      value = QVariant(static_cast<int>(m_value));
      return plat::S_OK;
    }
    if (kind == plat::InvokeKind::Put) {
      bool ok = false;
      const qlonglong v = value.toLongLong(&ok);
      if (!ok) return plat::DISP_E_TYPEMISMATCH;
      m_value = static_cast<uint32_t>(v);
      OnValueChanged();
      return plat::S_OK;
    }
    return plat::DISP_E_MEMBERNOTFOUND;
  }
  if (dispid == plat::DISPID_ABOUTBOX && kind == plat::InvokeKind::Method) {
    AboutBox();
    return plat::S_OK;
  }
  return plat::DISP_E_MEMBERNOTFOUND;
}

int32_t CRedmarkCtrl::DoVerb(int32_t verb) {
  switch (verb) {
    case kVerbEdit:
    case plat::OLEIVERB_UIACTIVATE:
      OnEdit();
      return plat::S_OK;
    case kVerbProperties:
    case plat::OLEIVERB_PROPERTIES:
      OnProperties();
      return plat::S_OK;
    default:
      return plat::E_NOTIMPL;
  }
}

void CRedmarkCtrl::OnEdit() {
  if (!m_widget) return;
  m_widget->show();
  m_widget->setFocus(Qt::OtherFocusReason);
}

void CRedmarkCtrl::AboutBox() {
  QDialog dlg(m_widget ? m_widget->window() : nullptr);
  dlg.setWindowTitle("About Redmark Control");
  dlg.setFixedSize(Dlu(0, 0, 260, 55).size());
  auto* icon = new QLabel(&dlg);
  icon->setGeometry(Dlu(10, 10, 20, 20));
  QPixmap picture(icon->size());
  picture.fill(Qt::transparent);
  {
    // Icon 1: the lamp itself, lit green.
    QPainter p(&picture);
    const QBrush fill = m_brushFill;
    m_brushFill = QBrush(QColor(0, 0xC0, 0));
    const int side = std::min(picture.width(), picture.height());
    OnDraw(p, QRect(0, 0, side, side));
    m_brushFill = fill;
  }
  icon->setPixmap(picture);
  auto* line1 = new QLabel("Redmark Control, Version 1.0", &dlg);
  line1->setGeometry(Dlu(40, 10, 170, 8));
  auto* line2 = new QLabel("Activity lamp of the Kelvast tools", &dlg);
  line2->setGeometry(Dlu(40, 25, 170, 8));
  auto* ok = new QPushButton("OK", &dlg);
  ok->setGeometry(Dlu(221, 7, 32, 14));
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  dlg.exec();
}

void CRedmarkCtrl::OnProperties() {
  QDialog frame(m_widget ? m_widget->window() : nullptr);
  frame.setWindowTitle(QString("%1 Properties").arg(redmark::kCtrlTypeName));
  auto* layout = new QVBoxLayout(&frame);
  auto* tabs = new QTabWidget(&frame);
  CRedmarkPropPage page(tabs, {});
  tabs->addTab(page.Widget(), page.Widget()->windowTitle());
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &frame);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &frame, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &frame, &QDialog::reject);
  layout->addWidget(buttons);
  frame.exec();
}
