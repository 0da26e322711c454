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
