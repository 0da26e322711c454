#pragma once
// Loads control modules. Programs load them only from their own folder (the executable's folder,
// or the folder set by SetProgramFolder); the registration tool loads the one module it is given
// by absolute path. A loaded module stays loaded for the life of the process.
#include <string>

#include "components/ModuleExports.h"

namespace plat {

class ModuleLoader {
 public:
  struct Module {
    std::string path;  // canonical
    void* handle = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllGetTypeLibraryFn getTypeLibrary = nullptr;  // optional
  };

  // The folder of the running executable unless set otherwise; canonical, without trailing '/'.
  static std::string ProgramFolder();
  // Tests point this at the build's program folder; an empty folder restores the default.
  static void SetProgramFolder(const std::string& folder);

  // The module fileName (a bare file name) from the program folder. Null when the name holds a
  // folder part, the file is missing, lies outside the folder through a link, or lacks an entry
  // point; error (when given) says why.
  static const Module* LoadFromProgramFolder(const std::string& fileName, std::string* error = nullptr);
  // The module at an absolute path. Null for a relative path or a file that is not a module.
  static const Module* LoadAbsolute(const std::string& path, std::string* error = nullptr);

 private:
  static const Module* Open(const std::string& canonicalPath, std::string* error);
};

}  // namespace plat
