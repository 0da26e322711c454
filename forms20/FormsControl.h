#pragma once
// What the Forms label and command button share: caption, back and fore colour (OLE colours,
// system colours taken from the palette), font by face name, enabled state, and the Click event
// (dispid -600) passed to the container's sink.
#include <QPalette>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "components/Control.h"

class FormsControl : public plat::Control {
 public:
  ~FormsControl() override;
  FormsControl(const FormsControl&) = delete;
  FormsControl& operator=(const FormsControl&) = delete;

  QWidget* Widget() override { return m_widget; }
  // Caption -518 (text), BackColor -501 and ForeColor -513 (OLE colours), Font -512 (a QFont, or
  // a face name that keeps the size), Enabled -514 (bool), then what the control adds.
  int32_t Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) override;
  void SetEventSink(EventSink sink) override { m_sink = std::move(sink); }

  uint32_t backColor() const { return m_back; }
  uint32_t foreColor() const { return m_fore; }

 protected:
  // widget: the control's window, already a child of the container.
  FormsControl(QWidget* widget, QPalette::ColorRole backRole, QPalette::ColorRole foreRole);
  virtual void SetCaptionText(const QString& text) = 0;
  virtual QString CaptionText() const = 0;
  virtual int32_t InvokeOwn(int32_t, plat::InvokeKind, QVariant&) { return plat::DISP_E_MEMBERNOTFOUND; }
  void FireClick();
  void ApplyColors();

  QPointer<QWidget> m_widget;

 private:
  QPalette::ColorRole m_backRole;
  QPalette::ColorRole m_foreRole;
  uint32_t m_back;
  uint32_t m_fore;
  EventSink m_sink;
};
