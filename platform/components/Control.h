#pragma once
// The component model of the dialogs' controls. A control module (a shared object under an .ocx
// name in the program folder) exports DllRegisterServer, DllUnregisterServer, DllGetClassObject
// and DllCanUnloadNow; registration records class id, ProgID, type library and module path in the
// registry store. A dialog creates a control by class id and talks to it through Invoke.
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "components/ComResult.h"

namespace plat {

enum class InvokeKind { Get, Put, Method };

// The dialog-template init record of one control: the persisted state bytes, as stored, and
// design-time properties (dispid, value) put into the new control in order after it loaded them.
struct ControlInitRecord {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<int32_t, QVariant>> properties;
};

class Control {
 public:
  virtual ~Control() = default;
  virtual QWidget* Widget() = 0;
  // Property get/put or method call by dispid. Returns 0 (S_OK) or an HRESULT-style failure.
  virtual int32_t Invoke(int32_t dispid, InvokeKind kind, QVariant& value) = 0;
  // Events the control fires (dispid, e.g. -600 Click) reach this sink on the UI thread.
  using EventSink = std::function<void(int32_t dispid)>;
  virtual void SetEventSink(EventSink sink) = 0;
  // A verb asked by the container (OLEIVERB_PROPERTIES opens the property frame).
  virtual int32_t DoVerb(int32_t /*verb*/) { return E_NOTIMPL; }
};

// Why CreateControl made no control.
struct ControlFailure {
  enum class Reason {
    kNone,
    kNotRegistered,  // no module is registered for the class (or the class id is malformed)
    kModuleMissing,  // the registered module's file is not in the program folder
    kModuleRefused,  // the module is there but did not load or gave no control of the class
  };
  Reason reason = Reason::kNone;
  std::string clsid;
  std::string module;  // the registered module's file name; empty when none is registered
  std::string detail;  // the loader's account
};

// Creates the control of class clsid ("{B441...}" form) as a child of parent. The module is found
// through the registry store and loaded only from the program's own folder. Null when the class is
// not registered or the module refuses; failure (when given) then says which and why. Modules stay
// loaded for the life of the process, so a control's code is there whenever the control is
// destroyed.
std::unique_ptr<Control> CreateControl(const std::string& clsid, QWidget* parent,
                                       const ControlInitRecord& init, ControlFailure* failure = nullptr);
// The same by ProgID ("REDMARK.RedmarkCtrl.1").
std::unique_ptr<Control> CreateControlByProgId(const std::string& progId, QWidget* parent,
                                               const ControlInitRecord& init);

}  // namespace plat
