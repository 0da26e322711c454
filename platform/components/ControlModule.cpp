/*
 * Carries out a module's registration, class lookup and unload check over one class table and one
 * type library. Registering and unregistering both handle the library first and stop there if it
 * fails, before any class is touched. The only state that changes is the live-object count, which
 * the module's objects raise and lower and CanUnloadNow reads.
 */
#include "components/ControlModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include "components/ComponentRegistry.h"

namespace plat {
namespace {
// Each module links its own copy of this file, so the count is the module's own.
std::atomic<int> g_liveObjects{0};
}  // namespace

// The library is kept by reference and must outlive this object.
ControlModule::ControlModule(const TypeLibrary& library, std::vector<ClassInfo> classes)
    : m_library(library), m_classes(std::move(classes)) {}

int32_t ControlModule::RegisterServer(const std::string& modulePath) const {
  ComponentRegistry registry;
  if (modulePath.empty() || !registry.RegisterTypeLib(m_library, modulePath)) return SELFREG_E_TYPELIB;
  for (const ClassInfo& c : m_classes) {
    ComponentRegistry::ClassEntry entry;
    entry.clsid = c.clsid;
    entry.progId = c.progId;
    entry.typeName = c.typeName;
    entry.modulePath = modulePath;
    entry.control = c.control;
    entry.miscStatus = c.miscStatus;
    if (c.control) {
      entry.typeLibId = m_library.guid;
      entry.typeLibVersion = ComponentRegistry::VersionText(m_library.majorVersion, m_library.minorVersion);
    }
    if (!registry.RegisterClass(entry)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

int32_t ControlModule::UnregisterServer() const {
  ComponentRegistry registry;
  if (!registry.UnregisterTypeLib(m_library)) return SELFREG_E_TYPELIB;
  bool ok = true;
  // The call stands before "&& ok", so the remaining classes are still tried after one has failed.
  for (const ClassInfo& c : m_classes) ok = registry.UnregisterClass(c.clsid, c.progId) && ok;
  return ok ? S_OK : SELFREG_E_CLASS;
}

int32_t ControlModule::GetClassObject(const char* clsid, ClassFactory** factory) const {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  if (!clsid) return E_INVALIDARG;
  for (const ClassInfo& c : m_classes) {
    // Case is ignored, so "{b441...}" finds a class listed as "{B441...}".
    if (strcasecmp(c.clsid.c_str(), clsid) == 0) {
      *factory = c.factory;
      return S_OK;
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

int32_t ControlModule::CanUnloadNow() const { return g_liveObjects.load() == 0 ? S_OK : S_FALSE; }

void ControlModule::ObjectCreated() { ++g_liveObjects; }
void ControlModule::ObjectDestroyed() { --g_liveObjects; }

std::string ControlModule::PathOf(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char buf[PATH_MAX];
  // dladdr gives the name the module was loaded under, which may be relative or a link; if it does
  // not resolve, that name is returned as it is.
  if (!realpath(info.dli_fname, buf)) return info.dli_fname;
  return buf;
}

}  // namespace plat
