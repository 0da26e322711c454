// Start-up, port choice, language buttons, STOP, Info and exit.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "Form1.h"
#include "Module1.h"
#include "ThermometerBar.h"
#include "ZylsIni.h"
#include "forms/FormTimer.h"
#include "frmAbout.h"
#include "sync/TimeScale.h"
#include "ui/MessageBox.h"

namespace {
constexpr uint32_t kFileWriteError = 75;  // path/file access error
}

bool Form1::Form_Load() {
  Module1::NUMERO_PORTA = 1;
  Module1::FASE_TIMER2 = 0;
  Timer2->SetInterval(static_cast<int>(plat::TimeScale::Scale(20)));
  Timer2->SetEnabled(true);
  Module1::AZIONE_SEL = 10;

  if (ZylsIni::IsNoRegularFile()) {
    // Neither read nor replaced: the program cannot keep its settings, and says so.
    plat::MessageBox(this,
                     QStringLiteral("ZylS.ini non \u00e8 un file regolare: non pu\u00f2 essere letto n\u00e9 "
                                    "scritto. Rimuoverlo o sostituirlo con il file di configurazione, poi "
                                    "riavviare il programma."),
                     QStringLiteral("Kelvast"), plat::MB_OK | plat::MB_ICONSTOP);
    return false;
  }
  ZylsIni::Items items;
  bool portNamed = false;  // the file names a port: only that one may be opened
  bool notText = false;
  if (!ZylsIni::ReadItems(items)) {
    const int answer = plat::MessageBox(
        this,
        QStringLiteral("File ini mancante. Crearne uno nuovo con i valori di default?"),
        QStringLiteral("Kelvast"), plat::MB_YESNO | plat::MB_ICONSTOP);
    if (answer != plat::IDYES) return false;
    // The new file names Italian: its texts go on the form before the port list is used.
    Module1::LINGUA_ITA(*this);
  } else if (!ZylsIni::IsText(items)) {
    // Not plain text: it names neither language nor port. Italian, no port, and the user is told
    // which file and what to do (never shown its bytes).
    notText = true;
    Module1::LINGUA_ITA(*this);
  } else {
    Module1::NUMERO_PORTA = ZylsIni::PortNumber(items[2]);
    portNamed = ZylsIni::NamesPort(items[2]);
    Module1::LINGUA_ITA(*this);
    const int language = ZylsIni::Language(items[1]);
    if (language == 2) {
      Option2->setChecked(true);  // runs its click handling
      Module1::LINGUA_ING(*this);
    } else if (language == 3) {
      Option3->setChecked(true);
      Module1::LINGUA_TED(*this);
    }
  }

  ComCom->clear();
  for (int i = 1; i <= 16; ++i) ComCom->addItem(QStringLiteral("Comm %1").arg(i), i);
  ComCom->setCurrentIndex(-1);
  // The port the file names is taken as it is, also beyond the sixteen of the list (the launcher
  // hands over any port it found a device on); one that cannot exist opens nothing at all.
  const int wanted = static_cast<int>(Module1::NUMERO_PORTA);
  bool portRefused = false;
  if (wanted >= 1 && !notText) {
    SelectPort(EntryOfPort(wanted));
  } else if (portNamed || notText) {
    portRefused = true;
    Com_LETT->setEnabled(false);
    Module1::ERRORE_PORTA = 1;
    const QString text =
        notText ? Module1::MSG_COM_NON_VALIDA + QStringLiteral("\r\n") + Module1::MSG_INI_NON_TESTO
                : Module1::MSG_COM_NON_VALIDA + QStringLiteral("\r\n") +
                      Module1::MSG_PORTA_INI.arg(QString::fromStdString(ZylsIni::PortName(items[2]))) +
                      QStringLiteral("\r\n") + Module1::MSG_SCEGLI_COM;
    plat::MessageBox(this, text,
                     Module1::MSG_ERRORE + QStringLiteral(" ") +
                         QString::number(plat::CommControl::kInvalidPort),
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }

  for (QComboBox* c : {Combo1, Combo3}) {
    c->clear();
    c->addItem(QStringLiteral("OFF"));
    c->addItem(QStringLiteral("ON"));
    c->setCurrentIndex(-1);
    c->setEditText(QString());
  }
  PictureT->SetWidthTwips(0);
  // Without a port in the file this is the control's own port 1; after a failed port choice the
  // same port fails again. Silently, whatever it gives.
  if (!MSComm1.PortOpen() && !portRefused) MSComm1.SetPortOpen(true);
  SSTab1->setCurrentIndex(0);
  return true;
}

void Form1::SelectPort(int index) {
  if (index < -1 || index >= ComCom->count() || index == ComCom->currentIndex()) return;
  ComCom->setCurrentIndex(index);
  if (index >= 0) ComCom_Click();
}

void Form1::ComCom_Click() {
  const int position = ComCom->currentIndex();
  if (position < 0) return;
  // Whatever was read came from the port that is closed now.
  m_parametersRead = false;
  m_portLost = false;
  uint32_t error = 0;
  QString description;
  if (MSComm1.PortOpen()) error = MSComm1.SetPortOpen(false);
  const int port = PortOfEntry(position);
  if (!error) error = MSComm1.SetCommPort(port);
  if (!error) error = MSComm1.SetPortOpen(true);
  if (!error) {
    Com_LETT->setEnabled(true);
    Module1::ERRORE_PORTA = 0;
    const int language = Option3->isChecked() ? 3 : Option2->isChecked() ? 2 : 1;
    if (!ZylsIni::Write(language, ZylsIni::PortLine(port))) {
      error = kFileWriteError;
      description = QStringLiteral("Path/File access error");
    }
  } else {
    description = QString::fromStdString(plat::CommControl::Description(error));
  }
  if (!error) return;

  QString text = QStringLiteral("Si e' presentato un errore:\r") + description;
  if (error == plat::CommControl::kInvalidPort) {
    text = Module1::MSG_COM_NON_VALIDA + QStringLiteral("\r\n") + Module1::MSG_COM_NON_DISP +
           QStringLiteral("\r\n") + Module1::MSG_SCEGLI_COM;
    Com_LETT->setEnabled(false);
    Module1::ERRORE_PORTA = 1;
  }
  plat::MessageBox(this, text, Module1::MSG_ERRORE + QStringLiteral(" ") + QString::number(error),
                   plat::MB_OK | plat::MB_ICONEXCLAMATION);
  if (MSComm1.PortOpen()) MSComm1.SetPortOpen(false);
}

void Form1::Option_Click(int language) {
  ZylsIni::Items items;
  // Without a readable file the language still changes; the file is left for the port choice,
  // which writes it whole.
  if (ZylsIni::ReadItems(items)) ZylsIni::Write(language, items[2]);
  Module1::Apply(*this, language);
}

int Form1::PortOfEntry(int index) const {
  bool ok = false;
  const int port = ComCom->itemData(index).toInt(&ok);
  return ok ? port : index + 1;
}

int Form1::EntryOfPort(int port) {
  const int index = ComCom->findData(port);
  if (index >= 0) return index;
  ComCom->addItem(QStringLiteral("Comm %1").arg(port), port);
  return ComCom->count() - 1;
}

void Form1::ShowOpenPort() {
  const int index = MSComm1.PortOpen() ? ComCom->findData(MSComm1.CommPort()) : -1;
  if (index >= 0) {
    // Selecting from code runs no port choice (only the user's activation does).
    if (ComCom->currentIndex() != index) ComCom->setCurrentIndex(index);
    ComCom->setEditText(ComCom->itemText(index));
  } else {
    ComCom->setEditText(QString());
  }
}

void Form1::ClearDisplays() {
  m_parametersRead = false;
  Timer1->SetEnabled(false);
  Comm_IM->setEnabled(false);
  Label_TE->setText(QStringLiteral("//"));
  for (QLabel* l : {Label_AL, Label_TP, Label_TU, Label_LL, Label_NS}) l->setText(QStringLiteral("///"));
  for (QLineEdit* t : TextI) t->setText(QStringLiteral("//"));
  for (QComboBox* c : {Combo1, Combo2, Combo3}) {
    c->setCurrentIndex(-1);
    c->setEditText(QString());
  }
  PictureT->SetWidthTwips(0);
  PictureT->SetZeroMark(-1);
  ProgressBar1->setValue(3);
  ProgressBar1->hide();
}

void Form1::Command1_Click() {
  ClearDisplays();
  Module1::AZIONE_SEL = 10;
  ComCom->setEnabled(true);
}

void Form1::Comm_Info_Click() {
  if (!m_about) {
    m_about = new frmAbout(nullptr);
    QObject::connect(m_about, &QObject::destroyed, this, [this] { m_about = nullptr; });
  }
  m_about->show();
  m_about->raise();
  m_about->activateWindow();
}

void Form1::Comm_Esci_Click() {
  if (Module1::ERRORE_PORTA == 0) MSComm1.SetPortOpen(false);
  Timer1->SetEnabled(false);
  if (m_about) m_about->close();
  if (m_exitProgram) m_exitProgram();
}

void Form1::Timer2_Timer() {
  if (Module1::FASE_TIMER2 == 0) {
    Com_LETT->setEnabled(false);
    Module1::FASE_TIMER2 = 1;
    Timer2->SetInterval(static_cast<int>(plat::TimeScale::Scale(3500)));
  } else {
    Com_LETT->setEnabled(true);
    Timer2->SetEnabled(false);
  }
}
