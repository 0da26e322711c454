/*
 * Checks how a control module gets into the component registry, out of it again and into use. The
 * ComponentFixture tests run regsvr on Redmark.ocx and then look at the store's keys, at the type
 * library and at creating a CRedmark, which both depend on the registered entries. They start with
 * the module already registered, as the first test finds its keys before it has run regsvr itself.
 * The last test leaves regsvr out and calls a ControlModule directly, with a fresh private store
 * for each case.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "CRedmark.h"
#include "ComponentFixture.h"
#include "components/ComResult.h"
#include "components/ComponentRegistry.h"
#include "components/ControlModule.h"
#include "components/ModuleLoader.h"
#include "components/TypeLibrary.h"
#include "registry/RegistryStore.h"

namespace {

// kLib is the type library's GUID and kCtrl that of its coclass Redmark; kPage is registered as a
// class of its own.
const char* kLib = "{0D3C6F23-E293-11D2-B316-0000B45078DC}";
const char* kCtrl = "{0D3C6F26-E293-11D2-B316-0000B45078DC}";
const char* kPage = "{0D3C6F27-E293-11D2-B316-0000B45078DC}";

// These keys must be there after registering and gone after unregistering. They are relative to
// the classes root, as KeyExists expects, while RegistryStore takes the full path with
// kClassesRoot in front.
const QStringList kRedmarkKeys = {
    QString("CLSID\\") + kCtrl,
    QString("CLSID\\") + kCtrl + "\\InprocServer32",
    QString("CLSID\\") + kPage,
    "REDMARK.RedmarkCtrl.1\\CLSID",
    "REDMARK.RedmarkPropPage.1\\CLSID",
    QString("TypeLib\\") + kLib + "\\1.0",
    "Interface\\{0D3C6F24-E293-11D2-B316-0000B45078DC}",
    "Interface\\{0D3C6F25-E293-11D2-B316-0000B45078DC}",
};

using RegistrationTest = ComponentFixture;

TEST_F(RegistrationTest, RegsvrRegistersClassesProgIdsAndTypeLibraryAndRemovesThemAll) {
  for (const QString& key : kRedmarkKeys) EXPECT_TRUE(KeyExists(key)) << key.toStdString();
  auto path = plat::RegistryStore().GetString(
      std::string(plat::ComponentRegistry::kClassesRoot) + "\\CLSID\\" + kCtrl + "\\InprocServer32", "@");
  ASSERT_TRUE(path);
  // Both sides are made canonical, so a symbolic link or a ".." in one spelling does not make the
  // same file look different.
  EXPECT_EQ(QDir(QString::fromStdString(*path)).canonicalPath(),
            QDir(ModulePath("Redmark.ocx")).canonicalPath());

  // The type library lives in the module: no help folder is recorded for it.
  EXPECT_TRUE(KeyExists(QString("TypeLib\\") + kLib + "\\1.0\\FLAGS"));
  EXPECT_FALSE(KeyExists(QString("TypeLib\\") + kLib + "\\1.0\\HELPDIR"));

  // The exit code is asserted because the checks below mean nothing if unregistering did not run.
  ASSERT_EQ(RunRegsvr({"/s", "/u", ModulePath("Redmark.ocx")}), 0);
  for (const QString& key : kRedmarkKeys) EXPECT_FALSE(KeyExists(key)) << key.toStdString();
  // The list holds only subkeys of these two, so they are checked separately: no empty parent key
  // may stay behind.
  EXPECT_FALSE(KeyExists("REDMARK.RedmarkCtrl.1"));
  EXPECT_FALSE(KeyExists(QString("TypeLib\\") + kLib));
  // The other modules keep their entries.
  EXPECT_TRUE(KeyExists("CLSID\\{B44132DF-6B4A-11D3-B316-0000B45078DC}"));
  // Unregistering again finds nothing to remove and still succeeds.
  EXPECT_EQ(RunRegsvr({"/s", "/u", ModulePath("Redmark.ocx")}), 0);
  // Creating the control goes through its registered class, so it must fail once the entries are
  // gone.
  CRedmark lamp;
  EXPECT_FALSE(lamp.Create(nullptr));
}

TEST_F(RegistrationTest, RegsvrFailsBothWaysOnAStoreThatCannotBeRead) {
  // A folder where the store's file should be: it can be neither read nor replaced, even by root.
  QTemporaryDir config;
  ASSERT_TRUE(QDir(config.path()).mkpath("kelvast/registry.ini"));
  // A copy of the environment, changed for the child process only. The test's own store stays
  // where it was, which the last call relies on.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", config.path());
  EXPECT_EQ(RunRegsvr({"/s", "/u", ModulePath("Redmark.ocx")}, env), 3);
  EXPECT_EQ(RunRegsvr({"/s", ModulePath("Redmark.ocx")}, env), 3);
  EXPECT_EQ(RunRegsvr({"/s", "/u", ModulePath("Redmark.ocx")}), 0);  // the readable store still works
}

TEST_F(RegistrationTest, RegsvrRefusesWhatIsNotAModuleGivenByAbsolutePath) {
  QTemporaryDir dir;
  QFile junk(dir.filePath("junk.ocx"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a module");
  // Closing writes the buffered text out, so the regsvr process finds it in the file.
  junk.close();
  // Exit code 1 means that no module was named, with or without "/s"; 2 means that the one named
  // was refused. Code 3, for a store that fails, must not appear here.
  struct Case {
    QStringList args;
    int exitCode;
  } cases[] = {
      {{}, 1},
      {{"/s"}, 1},
      {{"Redmark.ocx"}, 2},  // relative: never looked up in the current folder
      {{"/s", dir.filePath("missing.ocx")}, 2},
      {{"/s", junk.fileName()}, 2},
      {{"/s", ModulePath("regsvr")}, 2},  // loadable or not, no entry points
  };
  for (const Case& c : cases) EXPECT_EQ(RunRegsvr(c.args), c.exitCode) << c.args.join(' ').toStdString();
}

TEST_F(RegistrationTest, TypeLibraryIsReadableThroughTheComponentLayer) {
  const plat::TypeLibrary* lib = plat::LoadRegisteredTypeLib(kLib, 1, 0);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->name, "REDMARKLib");
  EXPECT_EQ(lib->lcid, 0x409u);
  EXPECT_EQ(lib->helpString, "Redmark ActiveX Control module");
  EXPECT_EQ(lib->helpFile, "Redmark.hlp");
  EXPECT_TRUE(lib->flags & plat::TypeLibrary::kControlLibrary);

  const plat::TypeEntry* dispatch = lib->Find("_DRedmark");
  ASSERT_NE(dispatch, nullptr);
  EXPECT_EQ(dispatch->guid, "{0D3C6F24-E293-11D2-B316-0000B45078DC}");
  EXPECT_TRUE(dispatch->flags & plat::TypeEntry::kHidden);
  // Asserted, since the lines below index into the members.
  ASSERT_EQ(dispatch->members.size(), 2u);
  EXPECT_EQ(dispatch->members[0].name, "Value");
  EXPECT_EQ(dispatch->members[0].dispid, 1);
  EXPECT_EQ(dispatch->members[0].type, "OLE_COLOR");
  EXPECT_EQ(dispatch->members[1].name, "AboutBox");
  // -552 is the standard dispid of AboutBox (DISPID_ABOUTBOX), so it must not be renumbered to
  // follow Value.
  EXPECT_EQ(dispatch->members[1].dispid, -552);

  const plat::TypeEntry* events = lib->Find("_DRedmarkEvents");
  ASSERT_NE(events, nullptr);
  EXPECT_TRUE(events->members.empty());
  const plat::TypeEntry* coclass = lib->Find("Redmark");
  ASSERT_NE(coclass, nullptr);
  EXPECT_EQ(coclass->guid, kCtrl);
  // Masking and comparing asks for both bits while leaving other flags free; a plain test of the
  // masked value would pass with just one of them set.
  EXPECT_EQ(coclass->flags & (plat::TypeEntry::kCreatable | plat::TypeEntry::kControl),
            plat::TypeEntry::kCreatable | plat::TypeEntry::kControl);
  ASSERT_EQ(coclass->implemented.size(), 2u);
  // The second interface is the source one, through which the control fires its events; its
  // position in the list matters here.
  EXPECT_EQ(coclass->implemented[1].flags & plat::TypeEntry::kSource, plat::TypeEntry::kSource);

  // Only version 1.0 is registered, so asking for 2.0 yields null and not the nearest version.
  EXPECT_EQ(plat::LoadRegisteredTypeLib(kLib, 2, 0), nullptr);
}

TEST_F(RegistrationTest, ModulesLoadOnlyFromTheProgramFolder) {
  // The loader takes a bare file name: one with a folder part is refused, whether relative or
  // absolute.
  EXPECT_EQ(plat::ModuleLoader::LoadFromProgramFolder("../bin/Redmark.ocx"), nullptr);
  EXPECT_EQ(plat::ModuleLoader::LoadFromProgramFolder(ModulePath("Redmark.ocx").toStdString()), nullptr);
  EXPECT_NE(plat::ModuleLoader::LoadFromProgramFolder("Redmark.ocx"), nullptr);

  // A copy registered from another folder, under a name the program folder does not hold, is
  // never loaded, even with the current directory pointing at it.
  QTemporaryDir dir;
  const QString elsewhere = dir.filePath("Elsewhere.ocx");
  ASSERT_TRUE(QFile::copy(ModulePath("Redmark.ocx"), elsewhere));
  // regsvr accepts a module in any folder when the path is absolute. The copy has the same class
  // and library GUIDs, so its path takes over their entries, and Create and the library lookup
  // below are led to Elsewhere.ocx.
  ASSERT_EQ(RunRegsvr({"/s", elsewhere}), 0);
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(dir.path());
  CRedmark lamp;
  EXPECT_FALSE(lamp.Create(nullptr));
  // Put back before dir goes out of scope and deletes the folder. The check in between is an
  // EXPECT, so a failure there still gets here.
  QDir::setCurrent(oldCwd);
  EXPECT_EQ(plat::LoadRegisteredTypeLib(kLib, 1, 0), nullptr);
}

TEST_F(RegistrationTest, ModuleCanUnloadOnlyWithoutLiveObjects) {
  const plat::ModuleLoader::Module* module = plat::ModuleLoader::LoadFromProgramFolder("Redmark.ocx");
  ASSERT_NE(module, nullptr);
  // S_FALSE is a success code too, so the results are compared by value; a check for success alone
  // could not tell "in use" from "free to unload".
  EXPECT_EQ(module->canUnloadNow(), plat::S_OK);
  {
    // The block ends lamp's life, which must release its object before the module is asked again.
    CRedmark lamp;
    ASSERT_TRUE(lamp.Create(nullptr));
    EXPECT_EQ(module->canUnloadNow(), plat::S_FALSE);
  }
  EXPECT_EQ(module->canUnloadNow(), plat::S_OK);
  plat::ClassFactory* factory = nullptr;
  // A class the module does not have gets the error code, and the caller's pointer stays null.
  EXPECT_EQ(module->getClassObject("{00000000-0000-0000-0000-000000000000}", &factory),
            plat::CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
}

// The entry points' codes: a module object in this process against a private store that refuses
// what each case needs. A failed step must never read as success.
TEST(RegistrationCodes, EachRefusedStepHasItsOwnCode) {
  // Unchangeable puts a folder where the lock file goes, Unreadable one where the store file
  // itself goes.
  enum class Store { Usable, Unchangeable, Unreadable };
  // The path is used by the registering cases only. Where both the library and the class would be
  // refused, as in an unchangeable store, the library's code is the one expected; a library that
  // is already gone counts as removed, so the class's code comes through.
  struct Case {
    const char* name;
    bool registerIt;     // else unregister
    bool libraryKnown;   // the library's keys are in the store beforehand
    std::string path;    // module path given to the registration
    std::string clsid;
    Store store;
    int32_t code;
  } cases[] = {
      {"registers", true, false, "/opt/m.ocx", "{C1}", Store::Usable, plat::S_OK},
      {"unregisters", false, true, "/opt/m.ocx", "{C1}", Store::Usable, plat::S_OK},
      {"no module path", true, false, "", "{C1}", Store::Usable, plat::SELFREG_E_TYPELIB},
      {"store unchangeable", true, false, "/opt/m.ocx", "{C1}", Store::Unchangeable, plat::SELFREG_E_TYPELIB},
      {"class the store cannot hold", true, false, "/opt/m.ocx", "{C1]", Store::Usable, plat::SELFREG_E_CLASS},
      {"class key with a line break", true, false, "/opt/m.ocx", "{C1}\n[x", Store::Usable, plat::SELFREG_E_CLASS},
      {"unregister, store unreadable", false, true, "/opt/m.ocx", "{C1}", Store::Unreadable, plat::SELFREG_E_TYPELIB},
      // The library is gone already but its class stays, in a store that cannot change.
      {"unregister, class stays", false, false, "/opt/m.ocx", "{C1}", Store::Unchangeable, plat::SELFREG_E_CLASS},
  };
  const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder in each round, so no case sees keys left by the one before.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    plat::TypeLibrary library;
    library.name = "TestLib";
    library.guid = "{L1}";
    library.entries.push_back({});
    library.entries.back().kind = plat::TypeEntry::Kind::DispatchInterface;
    library.entries.back().name = "_DTest";
    library.entries.back().guid = "{I1}";
    plat::ControlModule::ClassInfo info;
    info.clsid = c.clsid;
    info.progId = "TEST.Ctrl.1";
    info.typeName = "Test Control";
    const plat::ControlModule module(library, {info});
    plat::ComponentRegistry registry;
    // The entries must be written before the store is spoilt below, as it would refuse them
    // afterwards.
    if (!c.registerIt) {
      // The class is registered; the library too when the case says so.
      plat::ComponentRegistry::ClassEntry entry;
      entry.clsid = c.clsid;
      entry.progId = info.progId;
      entry.typeName = info.typeName;
      entry.modulePath = "/opt/m.ocx";
      ASSERT_TRUE(registry.RegisterClass(entry));
      if (c.libraryKnown) {
        ASSERT_TRUE(registry.RegisterTypeLib(library, "/opt/m.ocx"));
      }
    }
    const std::string store = plat::RegistryStore().path();
    if (c.store == Store::Unchangeable) {
      // Earlier writes may have left a lock file, which would keep the folder from being made. The
      // result is not checked because there may be none.
      QFile::remove(QString::fromStdString(store + ".lock"));
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(store + ".lock")));
    }
    if (c.store == Store::Unreadable) {
      // This removal is asserted, so an Unreadable case must have written to the store first, as
      // the unregistering ones do above.
      ASSERT_TRUE(QFile::remove(QString::fromStdString(store)));
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(store)));
    }
    EXPECT_EQ(c.registerIt ? module.RegisterServer(c.path) : module.UnregisterServer(), c.code);
    const std::string classKey = std::string(plat::ComponentRegistry::kClassesRoot) + "\\CLSID\\" + c.clsid;
    // After success the key's presence must equal registerIt: there after registering, gone after
    // unregistering. Refused cases are judged by their code alone.
    if (c.code == plat::S_OK) {
      EXPECT_EQ(plat::RegistryStore().KeyExists(classKey), c.registerIt);
    }
  }
  qputenv("XDG_CONFIG_HOME", oldHome);
}

}  // namespace
