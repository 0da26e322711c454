#pragma once
// The production dialogs against a simulated Kelvast(D) on COM1 with the library link open: a
// program folder with the Italian language file (the lot state lives there) and ZYL.INI, a script
// that answers the modal dialogs as they open, and readers for the board's memory and the lot
// state.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TerminalFixture.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"
#include "ui/DialogBase.h"

// Answers modal dialogs in order: each step waits for the first visible modal dialog of its type
// and runs its action once (after the polling returns, so an action may open nested dialogs).
class ModalScript {
 public:
  ModalScript();
  template <class T>
  ModalScript& On(std::function<void(T*)> action) {
    m_steps.push_back([action](QWidget* w) {
      auto* dialog = dynamic_cast<T*>(w);
      if (dialog == nullptr) return false;
      QPointer<T> guard(dialog);
      QTimer::singleShot(0, [guard, action] {
        if (guard) action(guard.data());
      });
      return true;
    });
    return *this;
  }
  size_t Done() const { return m_next; }
  size_t Steps() const { return m_steps.size(); }

 private:
  QTimer m_timer;
  std::vector<std::function<bool(QWidget*)>> m_steps;
  size_t m_next = 0;
  QWidget* m_last = nullptr;
};

class ProductionFixture : public TerminalFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh board of the family on COM1 (replacing any earlier one), with the link open.
  void AttachBoard(int family);
  // The board given, in place of a fresh one.
  void AttachBoard(std::shared_ptr<sim::SimKelvastD> board);
  sim::SimKelvastD& Board() { return *m_board; }
  // The USB adapter pulled out (the program's port hangs up), and the same board put back under
  // the same port name through a new pseudo-terminal; the link is left as the program has it.
  void PullOut() { m_port->Stop(); }
  void PutBack();
  sim::SimPort& Port() { return *m_port; }
  // Short link time-outs for the tests that make the device fall silent.
  static void ShortenLinkTimeouts();

  std::string Lot(const char* key) const;  // INIT_CICLO_TARATURA/key of the language file
  void SetLot(const char* key, const std::string& value) const;

  static void Click(plat::DialogBase* dialog, int id);
  static void SetText(plat::DialogBase* dialog, int id, const QString& text);
  // Saves the dialog's picture under the screenshot folder; every button in it must carry its
  // caption and every text in it must be drawn.
  static void Screenshot(QWidget* dialog, const QString& name);

  std::vector<QString> BoxTexts() const;

 private:
  std::shared_ptr<sim::SimKelvastD> m_board;
  std::unique_ptr<sim::SimPort> m_port;
};

// Spins the event loop until cond holds or the time-out passes.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = 10000);
