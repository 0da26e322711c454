/*
 * Resolves a module's file to its canonical path, opens it once and keeps its entry points in a
 * process-wide map. LoadFromProgramFolder and LoadAbsolute differ in the checks they make on the
 * path; both end in Open, which returns the stored module or loads it. One mutex guards the folder
 * setting and the map. It is not recursive, so ProgramFolder must have returned before Open takes
 * it.
 */
#include "components/ModuleLoader.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>

namespace plat {
namespace {

std::mutex g_mutex;
std::string g_programFolder;  // empty: the executable's folder
// Entries are not erased and each module has its own allocation, so the pointers handed out stay
// valid as the map grows.
std::map<std::string, std::unique_ptr<ModuleLoader::Module>> g_modules;

std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  if (!realpath(path.c_str(), buf)) return {};
  return buf;
}

std::string ExecutableFolder() {
  std::string exe = RealPath("/proc/self/exe");
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  // An executable directly under the root yields "/", because an empty string would mean the
  // folder is unknown.
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

}  // namespace

std::string ModuleLoader::ProgramFolder() {
  std::lock_guard lock(g_mutex);
  if (!g_programFolder.empty()) return g_programFolder;
  return ExecutableFolder();
}

void ModuleLoader::SetProgramFolder(const std::string& folder) {
  std::string canonical = folder.empty() ? std::string() : RealPath(folder);
  // A folder that does not resolve is kept as given; storing it empty would silently select the
  // executable's folder.
  if (canonical.empty() && !folder.empty()) canonical = folder;
  std::lock_guard lock(g_mutex);
  g_programFolder = canonical;
}

const ModuleLoader::Module* ModuleLoader::LoadFromProgramFolder(const std::string& fileName,
                                                                std::string* error) {
  if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." ||
      fileName == "..") {
    SetError(error, "not a bare module name: " + fileName);
    return nullptr;
  }
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    SetError(error, "program folder unknown");
    return nullptr;
  }
  const std::string canonical = RealPath(folder + "/" + fileName);
  if (canonical.empty()) {
    SetError(error, "no module " + fileName + " in " + folder);
    return nullptr;
  }
  auto slash = canonical.rfind('/');
  // Links are already resolved here: with folder /opt/app, a link in it to /usr/lib/x.so gives
  // /usr/lib, which differs and is refused.
  if (canonical.substr(0, slash == 0 ? 1 : slash) != folder) {
    SetError(error, "module " + fileName + " leads outside the program folder");
    return nullptr;
  }
  return Open(canonical, error);
}

const ModuleLoader::Module* ModuleLoader::LoadAbsolute(const std::string& path, std::string* error) {
  if (path.empty() || path[0] != '/') {
    SetError(error, "not an absolute path: " + path);
    return nullptr;
  }
  const std::string canonical = RealPath(path);
  if (canonical.empty()) {
    SetError(error, "no such file: " + path);
    return nullptr;
  }
  return Open(canonical, error);
}

const ModuleLoader::Module* ModuleLoader::Open(const std::string& canonicalPath, std::string* error) {
  // Held across dlopen, so two threads cannot both load and store one module. A module's static
  // initialisers must therefore not call back into the loader.
  std::lock_guard lock(g_mutex);
  if (auto it = g_modules.find(canonicalPath); it != g_modules.end()) return it->second.get();

  // RTLD_NOW makes an unresolved function fail here and not at a later call; RTLD_LOCAL keeps the
  // like-named entry points of different modules apart.
  void* handle = dlopen(canonicalPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    SetError(error, why ? why : "cannot load " + canonicalPath);
    return nullptr;
  }
  auto module = std::make_unique<Module>();
  module->path = canonicalPath;
  module->handle = handle;
  module->registerServer = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
  module->unregisterServer =
      reinterpret_cast<DllUnregisterServerFn>(dlsym(handle, "DllUnregisterServer"));
  module->getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  module->canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
  module->getTypeLibrary = reinterpret_cast<DllGetTypeLibraryFn>(dlsym(handle, "DllGetTypeLibrary"));
  if (!module->registerServer || !module->unregisterServer || !module->getClassObject ||
      !module->canUnloadNow) {
    dlclose(handle);
    SetError(error, canonicalPath + " is not a control module");
    return nullptr;
  }
  const Module* result = module.get();
  g_modules.emplace(canonicalPath, std::move(module));
  return result;
}

}  // namespace plat
