#pragma once
// The C entry points of a control module. Each module defines them once (KELVAST_MODULE_EXPORT
// keeps them visible when the module hides everything else).
#include <cstdint>

namespace plat {
class ClassFactory;
struct TypeLibrary;
}  // namespace plat

#define KELVAST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

extern "C" {
using DllRegisterServerFn = int32_t (*)();
using DllUnregisterServerFn = int32_t (*)();
// clsid in "{...}" form; on success *factory is the module's class object (owned by the module).
using DllGetClassObjectFn = int32_t (*)(const char* clsid, plat::ClassFactory** factory);
// S_OK when no object of the module is alive, S_FALSE otherwise.
using DllCanUnloadNowFn = int32_t (*)();
// The module's type library resource (owned by the module), or null.
using DllGetTypeLibraryFn = const plat::TypeLibrary* (*)();
}

// Defines the five entry points of a module over its plat::ControlModule (returned by
// MODULE_FN()) and its type library (returned by LIBRARY_FN()).
#define KELVAST_DEFINE_MODULE_ENTRY_POINTS(MODULE_FN, LIBRARY_FN)                                  \
  KELVAST_MODULE_EXPORT int32_t DllRegisterServer() {                                              \
    return MODULE_FN().RegisterServer(                                                             \
        plat::ControlModule::PathOf(reinterpret_cast<const void*>(&DllRegisterServer)));           \
  }                                                                                                \
  KELVAST_MODULE_EXPORT int32_t DllUnregisterServer() { return MODULE_FN().UnregisterServer(); }   \
  KELVAST_MODULE_EXPORT int32_t DllGetClassObject(const char* clsid,                               \
                                                  plat::ClassFactory** factory) {                  \
    return MODULE_FN().GetClassObject(clsid, factory);                                             \
  }                                                                                                \
  KELVAST_MODULE_EXPORT int32_t DllCanUnloadNow() { return MODULE_FN().CanUnloadNow(); }           \
  KELVAST_MODULE_EXPORT const plat::TypeLibrary* DllGetTypeLibrary() { return &LIBRARY_FN(); }
