/*
 * Puts a QLabel subclass behind the control: caption changes go through SetCaption, which keeps
 * the raw text beside the text drawn, and a left release inside the label runs onClick and so
 * FireClick. Word wrap is held by the QLabel itself and alignment in m_align, and InvokeOwn reads
 * and changes both.
 */
#include "FormsLabel.h"

#include <QLabel>
#include <QEvent>
#include <QMouseEvent>
#include <functional>

#include "FormsIds.h"
#include "ui/FontForFace.h"

namespace {

class ClickableLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

  // The caption as set; what is drawn is that text as the label's font can draw it.
  void SetCaption(const QString& text) {
    m_caption = text;
    setText(plat::TextForFont(font(), m_caption));
  }
  const QString& Caption() const { return m_caption; }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // Substitution starts again from m_caption, since text() holds what was fitted to the previous
    // font and may have lost characters the new one can draw.
    if (event->type() == QEvent::FontChange) setText(plat::TextForFont(font(), m_caption));
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
      onClick();
  }

 private:
  QString m_caption;
};

Qt::Alignment AlignmentOf(int align) {
  // Values other than 2 and 3 fall to left, so this function needs no range check of its own.
  const Qt::Alignment h = align == 2 ? Qt::AlignHCenter : align == 3 ? Qt::AlignRight : Qt::AlignLeft;
  return h | Qt::AlignTop;
}

}  // namespace

FormsLabel::FormsLabel(QWidget* parent, const plat::ControlInitRecord&)
    : FormsControl(new ClickableLabel(parent), QPalette::Window, QPalette::WindowText) {
  auto* label = static_cast<ClickableLabel*>(m_widget.data());
  label->setAutoFillBackground(true);
  label->setWordWrap(true);
  label->setAlignment(AlignmentOf(m_align));
  label->setTextFormat(Qt::PlainText);
  label->setMargin(2);
  label->resize(96, 20);
  label->onClick = [this] { FireClick(); };
}

FormsLabel::~FormsLabel() {
  // The click handler captured this, so a widget that is still there must drop it before the
  // control is gone.
  if (m_widget) static_cast<ClickableLabel*>(m_widget.data())->onClick = nullptr;
}

QLabel* FormsLabel::Label() const { return static_cast<QLabel*>(m_widget.data()); }

void FormsLabel::SetCaptionText(const QString& text) { static_cast<ClickableLabel*>(Label())->SetCaption(text); }
QString FormsLabel::CaptionText() const { return static_cast<ClickableLabel*>(Label())->Caption(); }

int32_t FormsLabel::InvokeOwn(int32_t dispid, plat::InvokeKind kind, QVariant& value) {
  if (dispid == forms::kDispidWordWrap) {
    if (kind == plat::InvokeKind::Get) value = Label()->wordWrap();
    else if (kind == plat::InvokeKind::Put) Label()->setWordWrap(value.toBool());
    else return plat::DISP_E_MEMBERNOTFOUND;
    return plat::S_OK;
  }
  if (dispid == forms::kDispidTextAlign) {
    if (kind == plat::InvokeKind::Get) {
      value = m_align;
      return plat::S_OK;
    }
    if (kind != plat::InvokeKind::Put) return plat::DISP_E_MEMBERNOTFOUND;
    bool ok = false;
    const int align = value.toInt(&ok);
    // Refused before m_align changes: 0, 4 or text that is no number leaves the old alignment in
    // force.
    if (!ok || align < 1 || align > 3) return plat::E_INVALIDARG;
    m_align = align;
    Label()->setAlignment(AlignmentOf(m_align));
    return plat::S_OK;
  }
  return plat::DISP_E_MEMBERNOTFOUND;
}
