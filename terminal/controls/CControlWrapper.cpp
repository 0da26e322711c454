/*
 * Keeps one pointer for use, m_control, and one for ownership, m_owned. Create sets both, Attach
 * sets only the first, and property and method calls go through m_control and leave their result
 * code in m_lastResult.
 */
#include "CControlWrapper.h"

CControlWrapper::~CControlWrapper() = default;

bool CControlWrapper::Create(QWidget* parent, const plat::ControlInitRecord& init) {
  auto control = plat::CreateControl(m_clsid, parent, init);
  // A failed creation leaves the wrapper with the control it had before.
  if (!control) return false;
  m_owned = std::move(control);
  m_control = m_owned.get();
  return true;
}

// The owned control is destroyed first, so the argument must not be that one. An attached control
// must outlive its use here, or Detach must be called before it goes.
void CControlWrapper::Attach(plat::Control* control) {
  m_owned.reset();
  m_control = control;
}

void CControlWrapper::Detach() {
  m_owned.reset();
  m_control = nullptr;
}

void CControlWrapper::SetEventSink(plat::Control::EventSink sink) {
  if (m_control) m_control->SetEventSink(std::move(sink));
}

QVariant CControlWrapper::GetProperty(int32_t dispid) {
  QVariant value;
  m_lastResult = m_control ? m_control->Invoke(dispid, plat::InvokeKind::Get, value) : plat::E_POINTER;
  // On failure the value is dropped, even if the call has written something into it.
  return plat::Succeeded(m_lastResult) ? value : QVariant();
}

bool CControlWrapper::SetProperty(int32_t dispid, const QVariant& value) {
  // Invoke takes a reference it may write to, so it gets a copy.
  QVariant v = value;
  m_lastResult = m_control ? m_control->Invoke(dispid, plat::InvokeKind::Put, v) : plat::E_POINTER;
  return plat::Succeeded(m_lastResult);
}

bool CControlWrapper::InvokeMethod(int32_t dispid) {
  QVariant none;
  m_lastResult = m_control ? m_control->Invoke(dispid, plat::InvokeKind::Method, none) : plat::E_POINTER;
  return plat::Succeeded(m_lastResult);
}
