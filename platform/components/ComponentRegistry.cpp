/*
 * Writes, removes and looks up the registry entries that tie class ids, program ids and type
 * libraries to module files. Key puts the paths under kClassesRoot, and the lookups read keys that
 * the registrations write, so a changed path has to change on both sides. A registration stops at
 * its first failed write and leaves the earlier entries in place; a removal still tries the
 * remaining program id or interface keys and reports the failure at the end.
 */
#include "components/ComponentRegistry.h"

#include <cstdio>

namespace plat {
namespace {

std::string Key(const std::string& tail) { return std::string(ComponentRegistry::kClassesRoot) + "\\" + tail; }

}  // namespace

std::string ComponentRegistry::VersionText(uint16_t major, uint16_t minor) {
  // The numbers are hexadecimal, so version 10.0 becomes a.0. The longest result, ffff.ffff, takes
  // 10 of the 16 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%x.%x", major, minor);
  return text;
}

bool ComponentRegistry::RegisterClass(const ClassEntry& e) {
  const std::string cls = Key("CLSID\\" + e.clsid);
  bool ok = m_store.SetString(cls, kDefault, e.typeName);
  ok = ok && m_store.SetString(cls + "\\InprocServer32", kDefault, e.modulePath);
  ok = ok && m_store.SetString(cls + "\\InprocServer32", "ThreadingModel", "Apartment");
  // The two ids point at each other: the class key names the program id, and the program id's
  // CLSID key, which ClassOfProgId reads, names the class.
  if (!e.progId.empty()) {
    ok = ok && m_store.SetString(cls + "\\ProgID", kDefault, e.progId);
    ok = ok && m_store.SetString(Key(e.progId), kDefault, e.typeName);
    ok = ok && m_store.SetString(Key(e.progId + "\\CLSID"), kDefault, e.clsid);
  }
  if (e.control) {
    ok = ok && m_store.CreateKey(cls + "\\Control");
    ok = ok && m_store.CreateKey(cls + "\\Insertable");
    if (!e.progId.empty()) ok = ok && m_store.CreateKey(Key(e.progId + "\\Insertable"));
    ok = ok && m_store.SetString(cls + "\\MiscStatus", kDefault, "0");
    // Subkey 1 holds the flags for the content aspect; the 0 above is the default for other
    // aspects.
    ok = ok && m_store.SetString(cls + "\\MiscStatus\\1", kDefault, std::to_string(e.miscStatus));
    ok = ok && m_store.SetString(cls + "\\ToolboxBitmap32", kDefault,
                                 e.modulePath + ", " + std::to_string(e.toolboxBitmap));
    if (!e.typeLibId.empty()) {
      ok = ok && m_store.SetString(cls + "\\TypeLib", kDefault, e.typeLibId);
      ok = ok && m_store.SetString(cls + "\\Version", kDefault, e.typeLibVersion);
    }
  }
  return ok;
}

bool ComponentRegistry::RemoveKey(const std::string& key) {
  // A store that cannot be read cannot show that the key is gone.
  if (!m_store.IsReadable()) return false;
  // An absent key counts as removed, so unregistering a second time succeeds.
  if (!m_store.KeyExists(key)) return true;
  return m_store.DeleteKey(key);
}

bool ComponentRegistry::UnregisterClass(const std::string& clsid, const std::string& progId) {
  bool ok = RemoveKey(Key("CLSID\\" + clsid));
  // RemoveKey stands before ok so that it runs even when the class key could not be removed.
  if (!progId.empty()) ok = RemoveKey(Key(progId)) && ok;
  return ok;
}

bool ComponentRegistry::RegisterTypeLib(const TypeLibrary& lib, const std::string& modulePath) {
  const std::string ver = Key("TypeLib\\" + lib.guid + "\\" + VersionText(lib.majorVersion, lib.minorVersion));
  char lcid[16];
  // The locale is hexadecimal without prefix or padding: 1040 gives 410, which becomes the subkey
  // that holds the module path.
  std::snprintf(lcid, sizeof lcid, "%x", lib.lcid);
  bool ok = m_store.SetString(ver, kDefault, lib.helpString);
  ok = ok && m_store.SetString(ver + "\\" + lcid + "\\linux", kDefault, modulePath);
  ok = ok && m_store.SetString(ver + "\\FLAGS", kDefault, std::to_string(lib.flags));
  for (const TypeEntry& t : lib.entries) {
    // UnregisterTypeLib applies the same filter, so the two have to change together or interface
    // keys would be left behind.
    if (t.kind != TypeEntry::Kind::DispatchInterface) continue;
    const std::string itf = Key("Interface\\" + t.guid);
    ok = ok && m_store.SetString(itf, kDefault, t.name);
    ok = ok && m_store.SetString(itf + "\\TypeLib", kDefault, lib.guid);
    ok = ok && m_store.SetString(itf + "\\TypeLib", "Version",
                                 VersionText(lib.majorVersion, lib.minorVersion));
  }
  return ok;
}

bool ComponentRegistry::UnregisterTypeLib(const TypeLibrary& lib) {
  const std::string libKey = Key("TypeLib\\" + lib.guid);
  bool ok = RemoveKey(libKey + "\\" + VersionText(lib.majorVersion, lib.minorVersion));
  // The library key goes too once no version of it is left.
  if (ok && m_store.KeyExists(libKey) && m_store.EnumSubKeys(libKey).empty()) ok = RemoveKey(libKey);
  for (const TypeEntry& t : lib.entries)
    if (t.kind == TypeEntry::Kind::DispatchInterface) ok = RemoveKey(Key("Interface\\" + t.guid)) && ok;
  return ok;
}

std::optional<std::string> ComponentRegistry::ModulePathOfClass(const std::string& clsid) const {
  return m_store.GetString(Key("CLSID\\" + clsid + "\\InprocServer32"), kDefault);
}

std::optional<std::string> ComponentRegistry::ClassOfProgId(const std::string& progId) const {
  return m_store.GetString(Key(progId + "\\CLSID"), kDefault);
}

std::optional<std::string> ComponentRegistry::ModulePathOfTypeLib(const std::string& libid,
                                                                  uint16_t major,
                                                                  uint16_t minor) const {
  const std::string ver = Key("TypeLib\\" + libid + "\\" + VersionText(major, minor));
  // The locale is not asked for: the first subkey with a linux entry wins. FLAGS is among the
  // subkeys too, but RegisterTypeLib gives it no such entry, so it is passed over.
  for (const std::string& sub : m_store.EnumSubKeys(ver)) {
    if (auto path = m_store.GetString(ver + "\\" + sub + "\\linux", kDefault)) return path;
  }
  return std::nullopt;
}

}  // namespace plat
