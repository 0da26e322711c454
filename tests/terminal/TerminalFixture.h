#pragma once
// A terminal program folder for one test: a temporary folder that is the current directory, with
// the language files and ZYL.INI the test asks for, a port map of simulated Kelvast(D) devices,
// message boxes answered and recorded, and the start-up wait shortened. The control modules come
// from the build's program folder and are registered once for the whole run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"
#include "ui/MessageBox.h"

class TerminalFixture : public testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  std::string Folder() const { return m_folder.path().toStdString(); }
  std::string PathOf(const std::string& name) const { return Folder() + "/" + name; }
  void WriteFile(const std::string& name, const std::string& text) const;
  std::string ReadFile(const std::string& name) const;
  // Copies the shipped language file of code (ITA ...) into the folder, under the given name.
  void CopyLanguageFile(const std::string& code, const std::string& asName = {}) const;
  void CopyAllLanguageFiles() const;
  void WriteConfig(const std::string& configuration) const { WriteFile("ZYL.INI", configuration); }

  // A simulated Kelvast(D) as COMn; the map then defines the machine's only ports.
  sim::SimPort& AddDevice(int n);
  // An entry COMn that leads nowhere (keeps the map in charge when it holds no device).
  void AddMissingPort(int n) const;

  // The boxes shown so far; each is answered with `answer`.
  std::vector<plat::MessageBoxCall> m_boxes;
  int m_answer = plat::IDOK;

  static QString ScreenshotPath(const QString& name);

 private:
  QTemporaryDir m_folder;
  std::string m_portMap;
  std::string m_previousDir;
  std::vector<std::unique_ptr<sim::SimPort>> m_devices;
};

// Runs action on the first modal dialog of type T that opens (polled every 10 ms) while the
// caller's own code runs a nested loop. The object stops polling after one call or when it goes.
template <class T>
class WhenModal {
 public:
  explicit WhenModal(std::function<void(T*)> action) : m_action(std::move(action)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
        m_timer.stop();
        m_done = true;
        m_action(dialog);
      }
    });
    m_timer.start(10);
  }
  bool Done() const { return m_done; }

 private:
  QTimer m_timer;
  std::function<void(T*)> m_action;
  bool m_done = false;
};
