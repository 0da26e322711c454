#pragma once
// What registration writes into the registry store and what creation reads back, under the
// per-user classes root:
//   CLSID\{clsid}             @ = type name; InprocServer32 (@ = module path, ThreadingModel),
//                             ProgID, Control, Insertable, MiscStatus\1, TypeLib, Version,
//                             ToolboxBitmap32
//   <ProgID>                  @ = type name; CLSID (@ = clsid); Insertable
//   TypeLib\{libid}\<M.m>     @ = help string; 0\linux (@ = module path); FLAGS (the library lives
//                             in the module: no file and no help folder of its own)
//   Interface\{iid}           @ = name; TypeLib (@ = libid, Version)
// The default value of a key is stored under the name "@".
#include <optional>
#include <string>

#include "components/TypeLibrary.h"
#include "registry/RegistryStore.h"

namespace plat {

class ComponentRegistry {
 public:
  static constexpr const char* kClassesRoot = "HKCU\\Software\\Classes";
  static constexpr const char* kDefault = "@";

  struct ClassEntry {
    std::string clsid;
    std::string progId;  // may be empty
    std::string typeName;
    std::string modulePath;
    bool control = false;      // a control class: Control, Insertable, MiscStatus, TypeLib keys
    uint32_t miscStatus = 0;
    int toolboxBitmap = 1;
    std::string typeLibId;     // control classes
    std::string typeLibVersion;
  };

  ComponentRegistry() = default;
  explicit ComponentRegistry(RegistryStore store) : m_store(std::move(store)) {}

  bool RegisterClass(const ClassEntry& entry);
  // Removes the class key and, when given, its ProgID key. True unless the store refused or could
  // not be read.
  bool UnregisterClass(const std::string& clsid, const std::string& progId);
  bool RegisterTypeLib(const TypeLibrary& library, const std::string& modulePath);
  // Removes the library version and the keys of its dispatch interfaces.
  bool UnregisterTypeLib(const TypeLibrary& library);

  std::optional<std::string> ModulePathOfClass(const std::string& clsid) const;
  std::optional<std::string> ClassOfProgId(const std::string& progId) const;
  std::optional<std::string> ModulePathOfTypeLib(const std::string& libid, uint16_t major,
                                                 uint16_t minor) const;

  static std::string VersionText(uint16_t major, uint16_t minor);

 private:
  bool RemoveKey(const std::string& key);
  RegistryStore m_store;
};

}  // namespace plat
