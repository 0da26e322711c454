/*
 * Keeps the widget of a Forms control and answers property gets and puts by dispatch id. Invoke
 * handles colours, font and enabled state itself, reaches the caption through the derived class,
 * and passes ids it does not know to InvokeOwn. Colours are stored as OLE values and turned into
 * palette entries by ApplyColors. Construction and destruction each report to ControlModule, so
 * the two calls must stay paired.
 */
#include "FormsControl.h"

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include "FormsFont.h"
#include "FormsIds.h"
#include "components/ControlModule.h"
#include "components/OleColor.h"

namespace {

// A value that is no number leaves color as it was, so a refused put changes nothing. The cast
// keeps the low 32 bits: -2147483633 becomes 0x8000000F, the form of a system colour.
bool ToColor(const QVariant& value, uint32_t& color) {
  bool ok = false;
  const qlonglong v = value.toLongLong(&ok);
  if (ok) color = static_cast<uint32_t>(v);
  return ok;
}

}  // namespace

FormsControl::FormsControl(QWidget* widget, QPalette::ColorRole backRole, QPalette::ColorRole foreRole)
    : m_widget(widget),
      m_backRole(backRole),
      m_foreRole(foreRole),
      m_back(forms::kDefaultBackColor),
      m_fore(forms::kDefaultForeColor) {
  plat::ControlModule::ObjectCreated();
  ApplyColors();
}

FormsControl::~FormsControl() {
  // The QPointer is null when the container has already deleted the widget along with its parent.
  if (m_widget) {
    // Deferred: the container may drop the control from its own Click handler.
    m_widget->disconnect();
    // The deletion waits for the event loop, so hiding makes the control vanish at once.
    m_widget->hide();
    m_widget->deleteLater();
  }
  plat::ControlModule::ObjectDestroyed();
}

void FormsControl::ApplyColors() {
  if (!m_widget) return;
  // System colours are resolved against the parent's palette, since the widget's own already
  // carries the colours of earlier calls.
  const QPalette base = m_widget->parentWidget() ? m_widget->parentWidget()->palette() : QApplication::palette();
  QPalette pal = m_widget->palette();
  const QColor back = plat::OleColor::ToQColor(m_back, base);
  const QColor fore = plat::OleColor::ToQColor(m_fore, base);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, m_backRole, back);
    pal.setColor(group, m_foreRole, fore);
  }
  // Only the background is set for the disabled state; the text keeps the palette's disabled
  // colour, so a disabled control still looks it.
  pal.setColor(QPalette::Disabled, m_backRole, back);
  m_widget->setPalette(pal);
}

void FormsControl::FireClick() {
  // The sink may end the dialog and drop this control; nothing of it is touched afterwards.
  EventSink sink = m_sink;
  if (sink) sink(plat::DISPID_CLICK);
}

int32_t FormsControl::Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) {
  // The control object can outlive its widget; from then on every call fails here, before the
  // cases below use the pointer.
  if (!m_widget) return plat::E_FAIL;
  const bool get = kind == plat::InvokeKind::Get;
  const bool put = kind == plat::InvokeKind::Put;
  switch (dispid) {
    case plat::DISPID_CAPTION:
      if (get) value = CaptionText();
      else if (put) {
        if (!value.canConvert<QString>()) return plat::DISP_E_TYPEMISMATCH;
        SetCaptionText(value.toString());
      } else return plat::DISP_E_MEMBERNOTFOUND;
      return plat::S_OK;
    case plat::DISPID_BACKCOLOR:
    case plat::DISPID_FORECOLOR: {
      uint32_t& color = dispid == plat::DISPID_BACKCOLOR ? m_back : m_fore;
      // Returns the OLE value as stored, so a system colour reads back as such and not as the RGB
      // it resolved to.
      if (get) value = QVariant(static_cast<uint>(color));
      else if (put) {
        if (!ToColor(value, color)) return plat::DISP_E_TYPEMISMATCH;
        ApplyColors();
      } else return plat::DISP_E_MEMBERNOTFOUND;
      return plat::S_OK;
    }
    case plat::DISPID_FONT:
      if (get) value = m_widget->font();
      else if (put) {
        if (value.typeId() == QMetaType::QFont) m_widget->setFont(FormsFont::Map(value.value<QFont>()));
        else if (value.typeId() == QMetaType::QString) {
          // Starting from the present font keeps its size and style; only the families are
          // replaced before the mapping.
          QFont font = m_widget->font();
          font.setFamilies(QStringList{value.toString()});
          m_widget->setFont(FormsFont::Map(font));
        } else return plat::DISP_E_TYPEMISMATCH;
      } else return plat::DISP_E_MEMBERNOTFOUND;
      return plat::S_OK;
    case plat::DISPID_ENABLED:
      if (get) value = m_widget->isEnabled();
      else if (put) m_widget->setEnabled(value.toBool());
      else return plat::DISP_E_MEMBERNOTFOUND;
      return plat::S_OK;
    default:
      return InvokeOwn(dispid, kind, value);
  }
}
