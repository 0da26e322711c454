#pragma once
// The class object a control module hands out for one of its class ids (DllGetClassObject). It
// lives as long as the module; the objects it creates are owned by the caller.
#include <memory>

#include "components/Control.h"

namespace plat {

class ClassFactory {
 public:
  virtual ~ClassFactory() = default;
  // A new object as a child of parent, its persisted state taken from init. Null on failure.
  virtual std::unique_ptr<Control> CreateInstance(QWidget* parent, const ControlInitRecord& init) = 0;
};

}  // namespace plat
