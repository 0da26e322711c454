/*
 * Gives each launcher test a temporary program folder and port map, and drives the dialog through
 * its modal loop. SetUp points process-wide settings at them: the KELVAST_PORTS variable, the
 * program folder, the time scale and the message box hook. TearDown sets these back, so tests
 * sharing a process must run one after another. Devices are attached before RunDialog, whose
 * timers call the test's steps while DoModal blocks. Afterwards Read and WaitForRun show what the
 * launcher wrote and started.
 */
#include "LauncherFixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "LauncherResources.h"
#include "fs/FileSystem.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"
#include "sync/TimeScale.h"
#include "ui/MessageBox.h"

namespace {

// Records "<argc>\n<physical working directory>\n" next to itself, written whole.
constexpr char kStandIn[] =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/ran-$(basename \"$0\").txt\"\n"
    "{ echo \"$#\"; pwd -P; } > \"$out.part\" && mv \"$out.part\" \"$out\"\n";

}  // namespace

void LauncherFixture::SetUp() {
  // A writable array, because mkdtemp puts the name it chose in place of the X's.
  char pattern[] = "/tmp/kelvast launcher-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_folder = std::filesystem::canonical(pattern).string();
  m_ports = m_folder + "-ports";
  ASSERT_TRUE(plat::CreateDirectories(m_ports));
  if (const char* old = std::getenv("KELVAST_PORTS")) m_oldPorts = old;
  setenv("KELVAST_PORTS", m_ports.c_str(), 1);

  for (const char* program : {"Tarvion", "KelvastT"}) {
    Write(program, kStandIn);
    ::chmod(File(program).c_str(), 0755);
  }
  plat::SetProgramFolder(m_folder);
  plat::TimeScale::Set(0.01);
  RegisterLauncherResources();
  // A box that a test did not expect fails it, and the OK answer lets the dialog go on instead of
  // waiting for a user.
  plat::SetMessageBoxHook([](const plat::MessageBoxCall& call) {
    ADD_FAILURE() << "unexpected message box: " << call.text.toStdString();
    return plat::IDOK;
  });
}

void LauncherFixture::TearDown() {
  plat::SetMessageBoxHook({});
  // The ports go before the folder that holds their links is removed.
  m_sims.clear();
  m_silent.clear();
  plat::TimeScale::Set(1);
  plat::SetProgramFolder(plat::ExeFolder());
  setenv("KELVAST_PORTS", m_oldPorts.c_str(), 1);
  // With an error code, remove_all reports a failure there instead of throwing out of TearDown.
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
  std::filesystem::remove_all(m_ports, ec);
}

void LauncherFixture::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string LauncherFixture::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  // A marker instead of an error lets tests compare a missing file like any other content; an
  // empty file gives "".
  if (!in) return "<missing>";
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

sim::SimPort& LauncherFixture::Attach(int com, std::shared_ptr<sim::SimDevice> device) {
  auto port = std::make_unique<sim::SimPort>(std::move(device));
  EXPECT_TRUE(port->Start());
  EXPECT_TRUE(port->LinkAt(m_ports + "/COM" + std::to_string(com)));
  m_sims.push_back(std::move(port));
  // The vector holds pointers, so this reference stays valid when later ports make it grow.
  return *m_sims.back();
}

sim::SimPort& LauncherFixture::AttachKelvastD(int com) {
  return Attach(com, std::make_shared<sim::SimKelvastD>());
}

sim::SimPort& LauncherFixture::AttachKelvastT(int com) {
  return Attach(com, std::make_shared<sim::SimKelvastT>());
}

void LauncherFixture::AttachSilentPort(int com) {
  auto pty = std::make_unique<plat::PseudoTerminal>();
  ASSERT_TRUE(pty->IsOpen());
  ASSERT_TRUE(pty->LinkAsComPort(m_ports, com));
  m_silent.push_back(std::move(pty));
}

void LauncherFixture::MapAbsentPort(int com) {
  const std::string link = m_ports + "/COM" + std::to_string(com);
  ASSERT_EQ(::symlink("/dev/kelvast-no-such-device", link.c_str()), 0);
}

bool LauncherFixture::WaitForRun(const std::string& program, Run& run, int timeoutMs) const {
  const std::string record = "ran-" + program + ".txt";
  if (!QTest::qWaitFor([&] { return plat::FileExists(File(record)); }, timeoutMs)) return false;
  std::istringstream in(Read(record));
  in >> run.argumentCount;
  // Skips the line end left behind by the number. For "0\n/tmp/...\n" getline would otherwise read
  // an empty line instead of the folder.
  in.ignore();
  std::getline(in, run.workingDirectory);
  return true;
}

// Both timers start before DoModal because it blocks, and only its event loop can fire them.
int LauncherFixture::RunDialog(CKelvastDlg& dialog,
                               const std::function<void(CKelvastDlg&)>& onListed,
                               const std::function<void(CKelvastDlg&)>& onTick) {
  bool listed = false;
  bool overdue = false;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!dialog.IsRunning()) return;
    if (!listed && dialog.State() != CKelvastDlg::LAUNCH_ENUMERATE) {
      // Set before the call, so a tick that arrives while onListed handles events cannot run it a
      // second time.
      listed = true;
      if (onListed) onListed(dialog);
    } else if (listed && onTick) {
      onTick(dialog);
    }
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    // Ending the dialog makes DoModal return, so a hang becomes a failed expectation below and not
    // a stuck test run.
    overdue = true;
    dialog.EndDialog(-2);
  });
  driver.start();
  watchdog.start(60000);
  const int code = dialog.DoModal();
  EXPECT_FALSE(overdue) << "the dialog did not end by itself";
  return code;
}

// Sends real mouse events, so a disabled button does not react, just as for a user.
void LauncherFixture::Click(CKelvastDlg& dialog, int id) {
  auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
}

QString LauncherFixture::Status(const CKelvastDlg& dialog) {
  auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(IDC_STATUS));
  return label ? label->text() : QString();
}
