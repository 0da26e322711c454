/*
 * Turns a class id, ProgID or library id into a live object: the registry store names a module,
 * the module is loaded, and its entry points are asked for the rest. Ids are checked before they
 * reach the store, and the registered path is cut to its file name, so the program folder decides
 * which file is loaded. CreateControlByProgId only translates the ProgID and hands over to
 * CreateControl; LoadRegisteredTypeLib follows the same path but asks the module for its type
 * library.
 */
#include <cctype>
#include <sys/stat.h>

#include "components/ClassFactory.h"
#include "components/ComponentRegistry.h"
#include "components/Control.h"
#include "components/ModuleLoader.h"
#include "components/TypeLibrary.h"

namespace plat {
namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": anything else never reaches the store as a key.
bool IsGuidText(const std::string& text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // The opening brace takes index 0, so groups of 8, 4, 4, 4 and 12 digits put the dashes at 9,
    // 14, 19 and 24.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

std::string FileNameOf(const std::string& path) {
  // "/opt/app/x.ocx" gives "x.ocx"; a path ending in '/' gives an empty name, which the loader
  // refuses.
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The registered module, by its file name, from the program folder only.
const ModuleLoader::Module* ModuleFromRegisteredPath(const std::optional<std::string>& path,
                                                     std::string* error = nullptr) {
  if (!path || path->empty()) return nullptr;
  return ModuleLoader::LoadFromProgramFolder(FileNameOf(*path), error);
}

void Fail(ControlFailure* failure, ControlFailure::Reason reason, const std::string& clsid,
          const std::string& module, std::string detail) {
  if (failure == nullptr) return;
  *failure = ControlFailure{reason, clsid, module, std::move(detail)};
}

}  // namespace

std::unique_ptr<Control> CreateControl(const std::string& clsid, QWidget* parent,
                                       const ControlInitRecord& init, ControlFailure* failure) {
  using Reason = ControlFailure::Reason;
  if (!IsGuidText(clsid)) {
    Fail(failure, Reason::kNotRegistered, clsid, {}, "not a class id");
    return nullptr;
  }
  const std::optional<std::string> path = ComponentRegistry().ModulePathOfClass(clsid);
  if (!path || path->empty()) {
    Fail(failure, Reason::kNotRegistered, clsid, {}, "class not registered");
    return nullptr;
  }
  const std::string name = FileNameOf(*path);
  std::string error;
  const ModuleLoader::Module* module = ModuleFromRegisteredPath(path, &error);
  if (!module) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link or one leading out of the folder counts
    // as there and is reported as refused, not missing.
    const bool there = ::lstat((ModuleLoader::ProgramFolder() + "/" + name).c_str(), &st) == 0;
    Fail(failure, there ? Reason::kModuleRefused : Reason::kModuleMissing, clsid, name, error);
    return nullptr;
  }
  ClassFactory* factory = nullptr;
  if (Failed(module->getClassObject(clsid.c_str(), &factory)) || !factory) {
    Fail(failure, Reason::kModuleRefused, clsid, name, "no class object");
    return nullptr;
  }
  std::unique_ptr<Control> control = factory->CreateInstance(parent, init);
  if (!control) {
    Fail(failure, Reason::kModuleRefused, clsid, name, "no control made");
    return nullptr;
  }
  // Applied in list order once the control exists. Each value is copied because init is const and
  // Invoke takes a reference it may write to.
  for (const auto& [dispid, value] : init.properties) {
    QVariant v = value;
    control->Invoke(dispid, InvokeKind::Put, v);
  }
  return control;
}

std::unique_ptr<Control> CreateControlByProgId(const std::string& progId, QWidget* parent,
                                               const ControlInitRecord& init) {
  // A backslash would split the ProgID into several keys of the store path.
  if (progId.empty() || progId.find_first_of("\\[]=\r\n") != std::string::npos) return nullptr;
  auto clsid = ComponentRegistry().ClassOfProgId(progId);
  return clsid ? CreateControl(*clsid, parent, init) : nullptr;
}

const TypeLibrary* LoadRegisteredTypeLib(const std::string& libid, uint16_t major, uint16_t minor) {
  if (!IsGuidText(libid)) return nullptr;
  const ModuleLoader::Module* module =
      ModuleFromRegisteredPath(ComponentRegistry().ModulePathOfTypeLib(libid, major, minor));
  if (!module || !module->getTypeLibrary) return nullptr;
  const TypeLibrary* library = module->getTypeLibrary();
  // Equal lengths are settled first, so the loop can index both strings with one counter; letters
  // are then compared without regard to case.
  if (!library || library->guid.size() != libid.size()) return nullptr;
  for (size_t i = 0; i < libid.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(library->guid[i])) !=
        std::toupper(static_cast<unsigned char>(libid[i])))
      return nullptr;
  return library;
}

}  // namespace plat
