/*
 * Brackets each test with regsvr runs: the three control modules are registered from the build
 * folder before the body and unregistered after it.
 */
#include "ComponentFixture.h"

#include <QProcess>

#include "components/ComponentRegistry.h"
#include "components/ModuleLoader.h"
#include "registry/RegistryStore.h"

QString ComponentFixture::ModulePath(const QString& fileName) {
  return QString(KELVAST_BIN_DIR) + "/" + fileName;
}

int ComponentFixture::RunRegsvr(const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(ModulePath("regsvr"), args);
  // A run that hangs is killed after 30 seconds and reaped, so it can't stall the suite; a crash
  // also gives -1.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool ComponentFixture::KeyExists(const QString& keyUnderClasses) {
  return plat::RegistryStore().KeyExists(std::string(plat::ComponentRegistry::kClassesRoot) + "\\" +
                                         keyUnderClasses.toStdString());
}

void ComponentFixture::SetUp() {
  plat::ModuleLoader::SetProgramFolder(KELVAST_BIN_DIR);
  for (const char* m : {"Redmark.ocx", "Calorix.ocx", "fm20.dll"})
    ASSERT_EQ(RunRegsvr({"/s", ModulePath(m)}), 0) << m;
}

void ComponentFixture::TearDown() {
  // Results go unchecked because a test may have unregistered a module itself, as
  // ControlFailureTest does with Calorix.ocx.
  for (const char* m : {"Redmark.ocx", "Calorix.ocx", "fm20.dll"}) RunRegsvr({"/s", "/u", ModulePath(m)});
  plat::ModuleLoader::SetProgramFolder({});
}
