/*
 * Sets up the surroundings for tests of the configuration form and puts them back afterwards:
 * environment variables, current folder, clock, locale and message boxes are all process-wide. A
 * test attaches its ports and writes ZylS.ini first, then calls LoadForm, which runs the form's
 * start-up. Frames from the form pass through a SimPort to the Gate, which hands them to the
 * simulated device and counts its answers.
 */
#include "ConfigToolFixture.h"

#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fs/FileSystem.h"
#include "sync/TimeScale.h"

void ConfigToolFixture::SetUp() {
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X's.
  char pattern[] = "/tmp/kelvast configtool-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  m_folder = std::filesystem::canonical(pattern).string();
  m_ports = m_folder + "/ports";
  ASSERT_TRUE(plat::CreateDirectories(m_ports));
  if (const char* old = std::getenv("KELVAST_PORTS")) m_oldPorts = old;
  setenv("KELVAST_PORTS", m_ports.c_str(), 1);
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) m_oldConfig = old;
  setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
  m_oldCwd = plat::CurrentDirectory();
  ASSERT_TRUE(plat::SetCurrentDirectory(m_folder));
  plat::TimeScale::Set(0.01);
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  UseScriptedAnswers();
}

void ConfigToolFixture::UseScriptedAnswers() {
  plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    if (m_answers.empty()) {
      ADD_FAILURE() << "unexpected message box: " << call.text.toStdString();
      return plat::IDCANCEL;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  });
}

void ConfigToolFixture::TearDown() {
  // The form goes first, while its ports, the hook and the folder still exist.
  m_form.reset();
  plat::SetMessageBoxHook({});
  m_sims.clear();
  m_silent.clear();
  plat::TimeScale::Set(1);
  QLocale::setDefault(QLocale::c());
  plat::SetCurrentDirectory(m_oldCwd);
  setenv("KELVAST_PORTS", m_oldPorts.c_str(), 1);
  if (m_oldConfig.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
  std::error_code ec;
  std::filesystem::remove_all(m_folder, ec);
  // A leftover answer means that a box the test expected was never shown.
  EXPECT_TRUE(m_answers.empty()) << "answers left over";
}

void ConfigToolFixture::WriteIni(const std::string& bytes) const {
  std::ofstream out(m_folder + "/ZylS.ini", std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ConfigToolFixture::ReadIni() const {
  std::ifstream in(m_folder + "/ZylS.ini", std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ConfigToolFixture::Ini(int language, const std::string& portLine) {
  return "[CONFIGURAZIONE]\r\nlingua=" + std::to_string(language) + "\r\n" + portLine + "\r\n";
}

sim::SimPort& ConfigToolFixture::AttachDevice(int com, bool pt100) {
  // AnswerOnly, AfterAnswers and Device act on the device attached last, and need one to be
  // attached.
  m_device = std::make_shared<sim::SimKelvastT>(pt100);
  m_gate = std::make_shared<Gate>(m_device);
  auto port = std::make_unique<sim::SimPort>(m_gate);
  EXPECT_TRUE(port->Start());
  EXPECT_TRUE(port->LinkAt(m_ports + "/COM" + std::to_string(com)));
  m_sims.push_back(std::move(port));
  return *m_sims.back();
}

void ConfigToolFixture::AttachSilentPort(int com) {
  auto pty = std::make_unique<plat::PseudoTerminal>();
  ASSERT_TRUE(pty->IsOpen());
  ASSERT_TRUE(pty->LinkAsComPort(m_ports, com));
  m_silent.push_back(std::move(pty));
}

void ConfigToolFixture::Gate::Feed(const uint8_t* data, size_t size,
                                   std::vector<sim::SimAnswer>& answers) {
  // Bytes go in one at a time so that the limit takes hold right after the frame that used it up.
  // With left at 2, the second answer brings it to 0 and the remaining bytes are dropped; a
  // negative left is never counted down.
  for (size_t i = 0; i < size && left != 0; ++i) {
    const size_t before = answers.size();
    device->Feed(data + i, 1, answers);
    if (answers.size() == before) continue;
    if (left > 0) --left;
    std::function<void()> due;
    {
      std::lock_guard lock(actionMutex);
      // The action is moved out under the lock but run after it is released, so it may itself call
      // AfterAnswers without a deadlock.
      if (untilAction > 0 && --untilAction == 0) due = std::move(action);
    }
    if (due) due();
  }
}

void ConfigToolFixture::AfterAnswers(int n, std::function<void()> action) {
  std::lock_guard lock(m_gate->actionMutex);
  m_gate->untilAction = n;
  m_gate->action = std::move(action);
}

Form1& ConfigToolFixture::LoadForm() {
  m_form = std::make_unique<Form1>();
  m_form->m_exitProgram = [] {};
  EXPECT_TRUE(m_form->Form_Load());
  return *m_form;
}

QString CommQuestion(const char* first, const char* second) {
  // Line feed before carriage return, the reverse of the usual order; comparisons with the
  // program's text depend on it.
  return QString::fromUtf8(first) + QChar(10) + QChar(13) + QString::fromUtf8(second);
}
