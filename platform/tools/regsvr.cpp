// regsvr: registers or unregisters one control module.
//   regsvr [/s] [/u] <absolute path of the module>
// /s: silent (no result printed); /u: unregister. Exit code 0 on success, 1 on a bad command
// line, 2 when the module cannot be loaded, 3 when its entry point reports a failure.
#include <cstdio>
#include <cstring>
#include <string>

#include "components/ModuleLoader.h"

int main(int argc, char** argv) {
  bool silent = false, unregister = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if ((arg[0] == '/' || arg[0] == '-') && std::strlen(arg) == 2) {
      const char c = arg[1];
      if (c == 's' || c == 'S') {
        silent = true;
        continue;
      }
      if (c == 'u' || c == 'U') {
        unregister = true;
        continue;
      }
    }
    if (!path.empty()) {
      path.clear();
      break;
    }
    path = arg;
  }
  if (path.empty()) {
    if (!silent) std::fprintf(stderr, "usage: regsvr [/s] [/u] <absolute path of the module>\n");
    return 1;
  }
  std::string error;
  const plat::ModuleLoader::Module* module = plat::ModuleLoader::LoadAbsolute(path, &error);
  if (!module) {
    if (!silent) std::fprintf(stderr, "regsvr: LoadLibrary(\"%s\") failed: %s\n", path.c_str(), error.c_str());
    return 2;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  const int32_t hr = unregister ? module->unregisterServer() : module->registerServer();
  if (hr != 0) {
    if (!silent)
      std::fprintf(stderr, "regsvr: %s in %s failed; return code was: 0x%08x\n", entry, path.c_str(),
                   static_cast<unsigned>(hr));
    return 3;
  }
  if (!silent) std::printf("%s in %s succeeded.\n", entry, path.c_str());
  return 0;
}
