#include "CKelvastApp.h"

#include <QMetaObject>

#include "LauncherResources.h"
#include "process/SingleInstance.h"

CKelvastApp::CKelvastApp() = default;

CKelvastApp::~CKelvastApp() { ExitInstance(); }

bool CKelvastApp::InitInstance() {
  RegisterLauncherResources();

  // The request of a later start arrives on the instance's listener thread; the dialog is
  // brought to the front on its own thread, once it is free.
  // The queued call dies with m_receiver, so it never outlives this object.
  m_receiver = std::make_unique<QObject>();
  QObject* const receiver = m_receiver.get();
  m_instance = std::make_unique<plat::SingleInstance>(kInstanceName, [this, receiver] {
    QMetaObject::invokeMethod(receiver, [this] {
      if (m_dialog) m_dialog->BringToFront();
    }, Qt::QueuedConnection);
  });
  if (!m_instance->IsFirst()) {
    m_instance.reset();
    return false;
  }

  CKelvastDlg dialog;
  m_dialog = &dialog;
  dialog.DoModal();
  m_dialog = nullptr;
  return false;
}

void CKelvastApp::EndSession() {
  if (m_dialog) m_dialog->EndSession();
  ExitInstance();
}

int CKelvastApp::ExitInstance() {
  // Stops the listener before anything it could call goes away.
  m_instance.reset();
  return 0;
}
