#pragma once
// A module's type library, as its registration writes it and as callers read it back through
// plat::LoadRegisteredTypeLib: the library, its dispatch interfaces and component classes.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct TypeMember {
  enum class Kind { Property, Method };
  std::string name;
  int32_t dispid = 0;
  Kind kind = Kind::Property;
  std::string type;  // "OLE_COLOR", "double", "long", "VARIANT_BOOL", "BSTR", "void" ...
};

struct TypeEntry {
  enum class Kind { DispatchInterface, ComponentClass };
  // Attribute flags.
  static constexpr uint32_t kHidden = 0x1;
  static constexpr uint32_t kCreatable = 0x2;
  static constexpr uint32_t kControl = 0x4;
  static constexpr uint32_t kDefault = 0x8;  // of an implemented interface
  static constexpr uint32_t kSource = 0x10;  // of an implemented interface

  struct Implemented {
    std::string name;
    uint32_t flags = 0;
  };

  Kind kind = Kind::DispatchInterface;
  std::string name;
  std::string guid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
  uint32_t flags = 0;
  std::string helpString;
  std::vector<TypeMember> members;          // dispatch interfaces
  std::vector<Implemented> implemented;     // component classes
};

struct TypeLibrary {
  static constexpr uint32_t kControlLibrary = 0x2;  // the library flag of control libraries

  std::string name;
  std::string guid;
  uint16_t majorVersion = 1;
  uint16_t minorVersion = 0;
  uint32_t lcid = 0x409;
  uint32_t flags = 0;
  std::string helpString;
  std::string helpFile;
  std::vector<TypeEntry> entries;

  const TypeEntry* Find(const std::string& entryName) const {
    for (const TypeEntry& e : entries)
      if (e.name == entryName) return &e;
    return nullptr;
  }
};

// The type library libid of the given version as registered: the module named in the store is
// loaded from the program folder and asked for its library. Null when not registered or refused.
const TypeLibrary* LoadRegisteredTypeLib(const std::string& libid, uint16_t major, uint16_t minor);

}  // namespace plat
