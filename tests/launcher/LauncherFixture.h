#pragma once
// A program folder of its own for each test (its name has a blank in it), with stand-ins for
// Tarvion and KelvastT that record how they were started, a private port map with simulated
// devices, and a fast clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CKelvastDlg.h"
#include "serial/PseudoTerminal.h"
#include "simulator/SimPort.h"

class LauncherFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string File(const std::string& name) const { return m_folder + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  // The file's bytes; "<missing>" when it does not exist.
  std::string Read(const std::string& name) const;

  // Devices on COM ports of the private port map.
  sim::SimPort& AttachKelvastD(int com);
  sim::SimPort& AttachKelvastT(int com);
  // A port where nothing answers.
  void AttachSilentPort(int com);
  // A map entry whose device is gone: the map then stands alone, without present ports.
  void MapAbsentPort(int com);

  // How a stand-in program ran: its argument count and working directory.
  struct Run {
    int argumentCount = -1;
    std::string workingDirectory;
  };
  // Waits (bounded) for the stand-in to report; false when it never ran.
  bool WaitForRun(const std::string& program, Run& run, int timeoutMs = 5000) const;

  // Runs the dialog modally. `onListed` runs once the port list is filled; `onTick` runs every
  // 10 ms of the event loop while the dialog waits between its own steps. Ends the dialog after
  // a bound and fails the test if it had to. Returns the dialog's end code.
  int RunDialog(CKelvastDlg& dialog, const std::function<void(CKelvastDlg&)>& onListed,
                const std::function<void(CKelvastDlg&)>& onTick = {});

  static void Click(CKelvastDlg& dialog, int id);
  static QString Status(const CKelvastDlg& dialog);

  std::string m_folder;
  std::string m_ports;

 private:
  sim::SimPort& Attach(int com, std::shared_ptr<sim::SimDevice> device);
  std::vector<std::unique_ptr<sim::SimPort>> m_sims;
  std::vector<std::unique_ptr<plat::PseudoTerminal>> m_silent;
  std::string m_oldPorts;
};
