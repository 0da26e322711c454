/*
 * Builds and removes the surroundings in which a test can run the terminal program inside the test
 * process. The set-up points the program at a temporary folder and a private port map, shortens
 * its waits and catches its message boxes. Tests then add files and simulated devices before they
 * start the program. The tear-down undoes this in order, closing the link before the devices
 * behind it go, because the program keeps its state in globals shared by all tests.
 */
#include "TerminalFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "components/ModuleLoader.h"
#include "fs/FileSystem.h"
#include "serial/SerialFaults.h"
#include "sync/TimeScale.h"
#include "ui/Resources.h"
#include "ui/QtTranslations.h"

void TerminalFixture::SetUpTestSuite() {
  // The program registers its control files at each start without waiting for the tool; the
  // tests register them once beforehand so that every dialog finds its controls at once.
  for (const char* module : {"fm20.dll", "Calorix.ocx", "Redmark.ocx"}) {
    QProcess regsvr;
    regsvr.start(QString(KELVAST_BIN_DIR) + "/regsvr", {"/s", QString(KELVAST_BIN_DIR) + "/" + module});
    ASSERT_TRUE(regsvr.waitForFinished(30000));
    ASSERT_EQ(regsvr.exitCode(), 0) << module;
  }
}

void TerminalFixture::SetUp() {
  ASSERT_TRUE(m_folder.isValid());
  m_previousDir = plat::CurrentDirectory();
  ASSERT_TRUE(plat::SetCurrentDirectory(Folder()));
  plat::SetProgramFolder(KELVAST_BIN_DIR);
  plat::ModuleLoader::SetProgramFolder(KELVAST_BIN_DIR);
  m_portMap = PathOf("ports");
  ASSERT_TRUE(plat::CreateDirectories(m_portMap));
  setenv("KELVAST_PORTS", m_portMap.c_str(), 1);
  plat::TimeScale::Set(0.01);
  // The answer is read at each call, so a test can change m_answer between boxes. The hook holds
  // this fixture's address and has to be removed in TearDown.
  plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    return m_answer;
  });
}

void TerminalFixture::TearDown() {
  g_serialLink.DisattivaComunicazione();
  g_serialLink.EliminaMessaggiPendenti();
  plat::SetSerialFaults(nullptr);
  plat::SetMessageBoxHook({});
  plat::QtTranslations::Use(QStringLiteral("en"));
  plat::TimeScale::Set(0);
  m_devices.clear();
  // Leaves the temporary folder before it is deleted together with the fixture.
  plat::SetCurrentDirectory(m_previousDir);
  g_programDir.clear();
  g_configFile.clear();
  g_languageFile.clear();
  g_languageIndex = 0;
  g_comPort = 0;
  g_extendedMode = 0;
  g_lcdFont.reset();
}

void TerminalFixture::WriteFile(const std::string& name, const std::string& text) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out << text;
}

// Binary mode keeps CR LF as stored. A missing file reads as an empty string, not as an error.
std::string TerminalFixture::ReadFile(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void TerminalFixture::CopyLanguageFile(const std::string& code, const std::string& asName) const {
  const QString source = QString(KELVAST_TERMINAL_RESOURCES) + "/Tarvion." + QString::fromStdString(code);
  const QString target = QString::fromStdString(PathOf(asName.empty() ? "Tarvion." + code : asName));
  // QFile::copy does not overwrite, so an earlier copy has to go first.
  QFile::remove(target);
  ASSERT_TRUE(QFile::copy(source, target)) << code;
  // The copy takes over the source's permissions, which may be read-only.
  QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void TerminalFixture::CopyAllLanguageFiles() const {
  for (const char* code : {"ITA", "ING", "FRA", "TED", "SPA"}) CopyLanguageFile(code);
}

sim::SimPort& TerminalFixture::AddDevice(int n) {
  auto port = std::make_unique<sim::SimPort>(std::make_shared<sim::SimKelvastD>());
  EXPECT_TRUE(port->Start());
  EXPECT_TRUE(port->LinkAt(m_portMap + "/COM" + std::to_string(n)));
  m_devices.push_back(std::move(port));
  // The vector owns pointers, so the reference stays valid when more devices are added, until
  // TearDown clears them.
  return *m_devices.back();
}

void TerminalFixture::AddMissingPort(int n) const {
  // The link's target does not exist, so the name is in the map but cannot be opened.
  QFile::link(QString::fromStdString(Folder() + "/no-such-device"),
              QString::fromStdString(m_portMap + "/COM" + std::to_string(n)));
}

QString TerminalFixture::ScreenshotPath(const QString& name) {
  const char* env = std::getenv("KELVAST_SCREENSHOT_DIR");
  // An empty variable counts as unset and gives the build's folder.
  const QString dir = env && *env ? QString(env) : QString(KELVAST_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir + "/" + name;
}
