#pragma once
// A program folder with the shipped English texts and a ZYL.INI, a simulated Kelvast(D) on COM1
// with the library link open on it, short link time-outs, and message boxes answered and recorded.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CutBoard.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"
#include "ui/DialogBase.h"
#include "ui/MessageBox.h"

class CalibrationTest : public testing::Test {
 protected:
  static constexpr int kLeftOpen = 4242;

  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  void WriteConfig(const std::string& text) const;
  // Starts a board of the family on COM1 and opens the link on it.
  sim::SimKelvastD& StartBoard(int family);
  CutBoard& StartCutBoard(int family);
  sim::SimKelvastD& StartBoard(std::shared_ptr<sim::SimKelvastD> board);
  // The USB adapter pulled out (the program's port hangs up), and the board put back under the same
  // port name, through a new pseudo-terminal; the link is left as the program has it.
  void PullOut() { m_port->Stop(); }
  void PutBack();

  // Runs the dialog modally; script runs inside the run, and a dialog still open afterwards is
  // ended with kLeftOpen.
  static int Run(plat::DialogBase& dlg, const std::function<void()>& script);
  static bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);
  static QString Caption(plat::DialogBase& dlg, int id);
  static long Lamp(plat::DialogBase& dlg, int id);
  static bool Enabled(plat::DialogBase& dlg, int id);
  static void Click(plat::DialogBase& dlg, int id);
  // Saves the widget's picture under name and hands it back for its checks.
  static QImage SaveScreenshot(QWidget& widget, const QString& name);
  // What a dialog's picture must show: every button with its caption, lit digits in each of
  // `lcdFields`, the lamp `lamp` (0: none) drawn in its colour.
  static void ExpectDrawn(plat::DialogBase& dlg, const QImage& picture, std::initializer_list<int> lcdFields,
                          int lamp = 0);
  // The language file's text.
  static QString Lang(const char* section, const char* key);
  // The device's word as a signed value.
  int16_t Signed(uint8_t word) const;

  std::vector<plat::MessageBoxCall> m_boxes;
  std::function<int(const plat::MessageBoxCall&)> m_answer;
  std::shared_ptr<sim::SimKelvastD> m_board;
  std::unique_ptr<sim::SimPort> m_port;

 private:
  QTemporaryDir m_dir;
  std::string m_portsDir;
};
