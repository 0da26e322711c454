#pragma once
// The class object of one object class T, built as T(parent, init).
#include "components/ClassFactory.h"

namespace plat {

template <class T>
class TypedClassFactory : public ClassFactory {
 public:
  std::unique_ptr<Control> CreateInstance(QWidget* parent, const ControlInitRecord& init) override {
    return std::make_unique<T>(parent, init);
  }
};

}  // namespace plat
