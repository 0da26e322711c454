#pragma once
// Base of the thin control wrappers: a control the wrapper created (and owns) or one the dialog
// created and handed over (not owned), reached through property get/put and method calls by
// dispatch id. Calls on an empty wrapper do nothing and read as empty.
#include <QVariant>
#include <cstdint>
#include <memory>
#include <string>

#include "components/Control.h"

class CControlWrapper {
 public:
  virtual ~CControlWrapper();
  CControlWrapper(const CControlWrapper&) = delete;
  CControlWrapper& operator=(const CControlWrapper&) = delete;

  // Creates a control of the wrapper's class as a child of parent; false when the class is not
  // registered or its module is refused.
  bool Create(QWidget* parent, const plat::ControlInitRecord& init = {});
  // Works on a control owned elsewhere (the dialog that created it from its template).
  void Attach(plat::Control* control);
  void Detach();

  plat::Control* GetControl() const { return m_control; }
  QWidget* GetWidget() const { return m_control ? m_control->Widget() : nullptr; }
  bool IsValid() const { return m_control != nullptr; }
  const std::string& ClassId() const { return m_clsid; }
  void SetEventSink(plat::Control::EventSink sink);

  // Generic access; the result code of the last call is in LastResult().
  QVariant GetProperty(int32_t dispid);
  bool SetProperty(int32_t dispid, const QVariant& value);
  bool InvokeMethod(int32_t dispid);
  int32_t LastResult() const { return m_lastResult; }

 protected:
  explicit CControlWrapper(std::string clsid) : m_clsid(std::move(clsid)) {}

 private:
  std::string m_clsid;
  std::unique_ptr<plat::Control> m_owned;
  plat::Control* m_control = nullptr;
  int32_t m_lastResult = 0;
};
