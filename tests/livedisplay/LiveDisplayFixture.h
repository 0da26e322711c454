#pragma once
// The live display's test bench: the control modules registered in the run's private store, a
// program folder with a language file and ZYL.INI, a simulated device on COM1 of the run's port
// map (behind a RecordingDevice), short link time-outs and waits, and message boxes answered by
// the test.
#include <gtest/gtest.h>

#include <QImage>

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "RecordingDevice.h"
#include "protocol/MemoryMap.h"
#include "serial/SerialFaults.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"
#include "ui/MessageBox.h"

class CTempViewDlg;
namespace plat { class DialogBase; }

// Keeps the times RTS was raised on a port (by the program's own calls).
class PortWatch : public plat::SerialFaults {
 public:
  using Clock = std::chrono::steady_clock;
  uint32_t OnEscape(int com, uint32_t function) override;
  std::vector<Clock::time_point> RtsTimes() const;

 private:
  mutable std::mutex m_mutex;
  std::vector<Clock::time_point> m_rts;
};

class LiveDisplayTest : public testing::Test {
 protected:
  // The code RunDialog ends a dialog with when the script left it open.
  static constexpr int kLeftOpen = -99;
  // Link time-out per send in these tests (four sends make a failure).
  static constexpr unsigned long kSendTimeoutMs = 600;  // short, yet long enough for a loaded machine

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A device on COM1. The returned simulator may be changed at any time.
  sim::SimKelvastD& StartKelvastD(int family = FAMILY_RESISTIVE, double degrees = 21.5);
  sim::SimKelvastT& StartKelvastT(bool pt100 = true, double degrees = 21.5);
  sim::SimPort& Port() { return *m_port; }
  RecordingDevice& Requests() { return *m_recorder; }

  // Opens the library link as the start-up dialog does (port, RTS, skip the first reopening).
  void OpenLinkAsAtStartUp();

  // Runs the dialog modally with `script` inside its loop; ends it with kLeftOpen when the script
  // left it open. Returns the dialog's result.
  int RunDialog(plat::DialogBase& dlg, const std::function<void()>& script);
  static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

  static QString Caption(plat::DialogBase& dlg, int id);
  struct GaugeState {
    double lower, upper, value;
  };
  static GaugeState Gauge(plat::DialogBase& dlg);
  static long Lamp(plat::DialogBase& dlg);
  static void Click(plat::DialogBase& dlg, int id);
  // A text of the test language file.
  static QString Lang(const char* section, const char* key);
  // Saves the widget's picture under name and hands it back for its checks.
  static QImage SaveScreenshot(QWidget& widget, const QString& name);

  // Message boxes: every call is kept; the answer comes from m_answer (default: IDCANCEL).
  std::vector<plat::MessageBoxCall> m_boxes;
  std::function<int(const plat::MessageBoxCall&)> m_answer;
  PortWatch m_watch;

  QTemporaryDir m_programDir;
  std::string m_portsDir;

 private:
  void StartDevice(std::shared_ptr<sim::SimDevice> device);

  std::shared_ptr<RecordingDevice> m_recorder;
  std::unique_ptr<sim::SimPort> m_port;
  std::shared_ptr<sim::SimKelvastD> m_kelvastD;
  std::shared_ptr<sim::SimKelvastT> m_kelvastT;
};
