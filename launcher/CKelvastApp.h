#pragma once
// The launcher's application: one instance per user. A second start asks the first to come to
// the front and ends without a window.
#include <QObject>
#include <QPointer>
#include <memory>

#include "CKelvastDlg.h"

namespace plat {
class SingleInstance;
}

class CKelvastApp {
 public:
  static constexpr char kInstanceName[] = "BRUNVELT_KELVAST_CLASS";

  CKelvastApp();
  ~CKelvastApp();
  CKelvastApp(const CKelvastApp&) = delete;
  CKelvastApp& operator=(const CKelvastApp&) = delete;

  // Runs the launcher's dialog to its end, unless another instance runs: that one is brought to
  // the front. Returns false in both cases: the process ends afterwards.
  bool InitInstance();
  int ExitInstance();
  // The display went away: what the dialog's end and ExitInstance release, without a window.
  void EndSession();

  // The dialog while InitInstance runs it (tests).
  CKelvastDlg* MainDialog() const { return m_dialog; }

 private:
  std::unique_ptr<QObject> m_receiver;  // declared first: destroyed after the listener stops
  std::unique_ptr<plat::SingleInstance> m_instance;
  QPointer<CKelvastDlg> m_dialog;
};
