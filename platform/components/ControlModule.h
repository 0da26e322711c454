#pragma once
// The module side of the component model: one object per control module holding its type library
// and class table; the module's exported entry points forward to it.
#include <atomic>
#include <string>
#include <vector>

#include "components/ClassFactory.h"
#include "components/TypeLibrary.h"

namespace plat {

class ControlModule {
 public:
  struct ClassInfo {
    std::string clsid;
    std::string progId;
    std::string typeName;
    bool control = false;  // a control class (else e.g. a property page)
    uint32_t miscStatus = 0;
    ClassFactory* factory = nullptr;  // lives as long as the module
  };

  ControlModule(const TypeLibrary& library, std::vector<ClassInfo> classes);

  // Registers the type library (failure: SELFREG_E_TYPELIB), then every class (failure:
  // SELFREG_E_CLASS). modulePath is the module's own file.
  int32_t RegisterServer(const std::string& modulePath) const;
  // Removes the type library (failure: SELFREG_E_TYPELIB), then every class with its ProgID
  // (failure: SELFREG_E_CLASS).
  int32_t UnregisterServer() const;
  int32_t GetClassObject(const char* clsid, ClassFactory** factory) const;
  // S_OK when no object of this module is alive.
  int32_t CanUnloadNow() const;

  const TypeLibrary& typeLibrary() const { return m_library; }

  // Live-object count of the module; its objects call these from constructor and destructor.
  static void ObjectCreated();
  static void ObjectDestroyed();

  // The file of the module (or program) that holds address.
  static std::string PathOf(const void* address);

 private:
  const TypeLibrary& m_library;
  std::vector<ClassInfo> m_classes;
};

}  // namespace plat
