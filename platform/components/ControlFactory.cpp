#include "components/Control.h"

namespace plat {

// Placeholder until the control modules can be found through the registry store.
std::unique_ptr<Control> CreateControl(const std::string&, QWidget*, const ControlInitRecord&) {
  return nullptr;
}

}  // namespace plat
