#pragma once
// The settings dialog and the memory tools against a simulated Kelvast(D) on COM1, with the
// library link open as the start-up leaves it, the shipped Italian texts, and a short reply bound
// so that a silent device fails within a fraction of a second.
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "CutBoard.h"
#include "TerminalFixture.h"
#include "ui/DialogBase.h"

class MemoryToolsFixture : public TerminalFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  sim::SimKelvastD& Device() { return *m_device; }
  // The same device, to cut a write batch short.
  CutBoard& Cuttable() { return *m_device; }
  sim::SimPort& Port() { return *m_port; }
  void Silence(bool silent);
  // The USB adapter pulled out (the program's port hangs up), and the device put back under the
  // same port name, through a new pseudo-terminal; the link is left as the program has it.
  void PullOut() { m_port->Stop(); }
  void PutBack();
  // Opens the library link on COM1 as the start-up does (again after a closing closed it).
  void OpenLink();

  // Waits, processing events, until done() holds; false after the time-out.
  static bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Caption of a Forms label or button.
  static QString Caption(plat::DialogBase* dialog, int id);
  // A click on a Forms button.
  static void Click(plat::DialogBase* dialog, int id);
  static void Type(plat::DialogBase* dialog, int id, const QString& text);
  // Saves the dialog's picture; every button in it must carry its caption and every text in it
  // must be drawn.
  static void Screenshot(QWidget* dialog, const QString& name);
  // Four hexadecimal digits as the memory display shows a word.
  static QString Hex4(unsigned v);

 private:
  std::shared_ptr<CutBoard> m_device;
  std::unique_ptr<sim::SimPort> m_port;
};
