/*
 * Finds the serial port on which a device answers, writes that port into the matching program's
 * ini file and starts the program. A state machine does the work: OnTimer stops the timer, runs
 * one step for m_state and arms the timer again unless the dialog is ending. The Auto and
 * selected-port buttons just prepare the search and set m_state; the probing begins at the next
 * tick. ProbePort handles one port and one probe row per call and leaves the port open on a match,
 * so a later step has to close it. Steps block the dialog's thread while they sleep or read.
 */
#include "CKelvastDlg.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <cerrno>
#include <cstring>

#include "LaunchHandover.h"
#include "LauncherArtwork.h"
#include "LauncherResources.h"
#include "ProbeTable.h"
#include "serial/CommTypes.h"
#include "serial/PortMap.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"
#include "ui/DialogUnits.h"
#include "ui/Resources.h"

namespace {
// The times here are nominal milliseconds; each goes through TimeScale or SleepScaledMs before
// use.
constexpr uint32_t kTickMs = 500;
constexpr uint32_t kStepDeadlineMs = 15000;
constexpr uint32_t kSettleMs = 1000;   // after opening a port, before the first request
constexpr uint32_t kRetryMs = 100;
constexpr uint32_t kFinalPauseMs = 2000;
constexpr int kMaxTries = 50;
// A port index meant to lie past the end of the list, which makes ProbePort stop after the one
// selected port.
constexpr int kManualDone = 1000;
constexpr char kLastComFile[] = "Lastcom.ini";

QString Text(int id) { return plat::Resources::LoadString(id); }
}  // namespace

CKelvastDlg::CKelvastDlg(QWidget* parent)
    : plat::DialogBase(IDD_KELVAST_DIALOG, parent), m_hIcon(DrawLauncherIcon()) {
  setObjectName("BRUNVELT_KELVAST_CLASS");
}

CKelvastDlg::~CKelvastDlg() = default;

// A cast yields null if the control is absent or of another type, which is why m_status is tested
// before use.
void CKelvastDlg::DoDataExchange(plat::DataExchange&) {
  m_status = qobject_cast<QLabel*>(GetDlgItem(IDC_STATUS));
  m_combo = Combo(IDC_PORT_LIST);
  m_btnUseSelected = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_USE_SELECTED));
  m_btnAuto = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_AUTO));
}

bool CKelvastDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  setWindowIcon(m_hIcon);

  // The banner is centred in its box; the status text is centred vertically in its own.
  const plat::DialogUnits du(font());
  if (auto* banner = qobject_cast<QLabel*>(GetDlgItem(IDC_BANNER))) {
    banner->setGeometry(du.MapDialogRect(QRect(0, 0, 308, 98)));
    banner->setAlignment(Qt::AlignCenter);
  }
  if (m_status) m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The window has no caption; a thin frame marks its edge.
  if (!m_border) {
    m_border = new QFrame(this);
    m_border->setFrameShape(QFrame::Box);
    m_border->setStyleSheet("color: #7a7a7a;");
    // The frame covers the whole dialog and lies on top, so without this it would take the clicks
    // meant for the buttons.
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  m_border->setGeometry(rect());
  m_border->raise();

  m_state = LAUNCH_ENUMERATE;
  m_kind = 0;
  SetStatus(Text(IDS_LISTING_PORTS));
  m_iniFile.clear();
  m_section.clear();
  m_key.clear();
  m_manual = false;
  m_combo.ResetContent();
  m_portIndex = 0;
  m_rowIndex = 0;
  // Listing the ports waits for the first tick, so the dialog can appear with its status text
  // before that work starts.
  SetTimer(kTimerId, static_cast<int>(plat::TimeScale::Scale(kTickMs)));
  return true;
}

// Turns port numbers into names, 3 into "COM3". An empty list is no failure: the result is still
// true, and a search over it ends in ProbePort at once.
bool CKelvastDlg::EnumeratePorts(std::vector<std::string>& ports) {
  ports.clear();
  for (int n : plat::ListComPorts(255)) ports.push_back("COM" + std::to_string(n));
  return true;
}

void CKelvastDlg::OnTimer(int id) {
  if (id != kTimerId) return;
  // Stopped first because a step may sleep or open a message box for longer than a tick; no second
  // step can then start inside it.
  KillTimer(kTimerId);

  switch (m_state) {
    case LAUNCH_ENUMERATE: {
      EnumeratePorts(m_ports);
      for (const std::string& name : m_ports) m_combo.AddString(QString::fromStdString(name));
      if (!m_ports.empty()) {
        const std::string last = ReadLastCom(GetExeFolder() + kLastComFile);
        const int index = m_combo.FindString(-1, QString::fromStdString(last));
        // Preselects the port of the last successful run; if it is not in the list, the selection
        // stays as it is.
        if (index != plat::CB_ERR) m_combo.SetCurSel(index);
      }
      SetStatus(Text(IDS_CHOOSE_PORT));
      m_state = LAUNCH_WAIT_USER;
      break;
    }
    case LAUNCH_PROBE: {
      m_kind = ProbePort();
      // 0xFF means the search goes on, with the state unchanged. It must be tested before the
      // range check, which would take it for an unknown kind.
      if (m_kind == 0xFF) break;
      if (m_kind == DEVICE_NONE || m_kind > DEVICE_KELVAST_D) {
        m_state = LAUNCH_NOT_FOUND;
        break;
      }
      // The kind indexes these tables directly; the range check above keeps it within them.
      m_iniFile = KindIniFile[m_kind];
      m_section = KindSection[m_kind];
      m_key = KindKey[m_kind];
      const int found = m_kind == DEVICE_KELVAST_T ? IDS_FOUND_KELVAST_T : IDS_FOUND_KELVAST_D;
      SetStatus(Text(found) + " " + QString::fromStdString(m_portName));
      m_state = LAUNCH_FOUND;
      break;
    }
    case LAUNCH_FOUND: {
      // The hand-over changes the program's configuration and the last port only for a program
      // that can be started.
      EndWaitCursor();
      if (const int error = CheckProgram(GetExeFolder() + KindProgram[m_kind]); error != 0) {
        NotStarted(error, true);
        return;
      }
      UpdateIniPort(GetExeFolder() + m_iniFile, m_section, m_key, m_portName);
      WriteLastCom(GetExeFolder() + kLastComFile, m_portName);
      m_state = LAUNCH_START;
      break;
    }
    case LAUNCH_START: {
      m_state = LAUNCH_IDLE;
      // The probe left the port open; it is released here so that the started program can open it.
      m_port.Close();
      SetStatus(Text(IDS_STARTING));
      plat::SleepScaledMs(kFinalPauseMs);
      if (const int error = LaunchProgram(GetExeFolder() + KindProgram[m_kind]); error != 0) {
        NotStarted(error, false);
        return;
      }
      EndAsByOk();
      return;
    }
    case LAUNCH_NOT_FOUND:
      m_state = LAUNCH_IDLE;
      SetStatus(Text(IDS_NOTHING_FOUND));
      plat::SleepScaledMs(kFinalPauseMs);
      EndAsByOk();
      return;
    default:  // waiting for the user, or idle
      break;
  }
  // Reached by the steps that go on, and also while waiting for the user: this repeated tick is
  // what notices a state set by a button.
  SetTimer(kTimerId, static_cast<int>(plat::TimeScale::Scale(kTickMs)));
}

// Runs one step of the search. The result is 0xFF to be called again, 0 when there is nothing left
// to try, or the kind of the row that matched.
uint8_t CKelvastDlg::ProbePort() {
  if (m_ports.empty() || m_state != LAUNCH_PROBE) return 0;

  // Moving to the next port takes a call of its own. With two ports m_portIndex goes 0, 1, 2, and
  // the call that finds it at 2 returns 0.
  if (m_rowIndex >= kProbeRows) {
    if (m_manual) {
      m_portIndex = kManualDone;
    } else {
      ++m_portIndex;
    }
    m_rowIndex = 0;
  } else {
    if (m_portIndex >= static_cast<int>(m_ports.size())) return 0;
    // A search opens "COM3:", a selection uses the list's text "COM3". On a match this same form
    // goes to the status text, the ini file and the last-port file.
    const std::string name = m_manual ? m_portName : m_ports[m_portIndex] + ":";
    const ProbeRow& row = ProbeTable[m_rowIndex];

    if (!m_port.Open(name, row.baud, 8, plat::NOPARITY, plat::ONESTOPBIT,
                     CSerialPort::kGenericRead | CSerialPort::kGenericWrite)) {
      ++m_rowIndex;
    } else {
      m_port.SetRts();
      SetStatus(Text(IDS_SEARCHING_ON) + " " + QString::fromStdString(name) + "...");
      plat::SleepScaledMs(kSettleMs);

      // A row may send at most 7 bytes; a longer one needs a larger buffer here.
      uint8_t request[7] = {};
      for (uint32_t i = 0; i < row.sendLength; ++i) request[i] = static_cast<uint8_t>(row.bytes[i]);
      const uint32_t replyLength = row.sendLength + row.extraLength;
      std::vector<uint8_t> reply(replyLength);
      m_port.Purge();

      // A device passes if it echoes the request and then sends extraLength more bytes. With 4
      // bytes sent and an extraLength of 2, all 6 must arrive but just the first 4 are compared.
      // The deadline is checked after a failed attempt, so each opened row gets at least one.
      for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        const bool passed = m_port.Write(request, row.sendLength) == row.sendLength &&
                            m_port.Read(reply.data(), replyLength) == replyLength &&
                            std::memcmp(reply.data(), request, row.sendLength) == 0;
        if (passed) {
          m_portName = name;
          return static_cast<uint8_t>(row.kind);
        }
        if (DeadlinePassed() || attempt + 1 == kMaxTries) break;
        plat::SleepScaledMs(kRetryMs);
      }
      m_port.Close();
      ++m_rowIndex;
    }
  }
  // Renewed after every unfinished step, so the limit applies to one row and not to the whole
  // search. It is tested between attempts and does not cut short a Read in progress.
  m_deadline = plat::GetTickCount() + plat::TimeScale::Scale(kStepDeadlineMs);
  return 0xFF;
}

// The signed difference survives the wrap of the 32-bit tick count: at tick 0xFFFFFFF0 with a
// deadline of 0x10 it is -32, so not yet passed.
bool CKelvastDlg::DeadlinePassed() const {
  return static_cast<int32_t>(plat::GetTickCount() - m_deadline) > 0;
}

void CKelvastDlg::OnCommand(int id, int code) {
  if (id == IDC_USE_SELECTED && code == plat::BN_CLICKED) OnUseSelected();
}

// Enter closes the launcher, and Esc starts the automatic search through OnCancel.
void CKelvastDlg::OnOK() { OnCloseButton(); }

void CKelvastDlg::OnCancel() {
  // As with a click, a disabled "Auto" does not answer Esc.
  if (IsWindowEnabled(IDC_AUTO)) OnAuto();
}

// Locks the manual choice so that m_manual stays false and the search covers every listed port.
void CKelvastDlg::OnAuto() {
  BeginWaitCursor();
  EnableWindow(IDC_USE_SELECTED, false);
  EnableWindow(IDC_PORT_LIST, false);
  m_state = LAUNCH_PROBE;
  m_deadline = plat::GetTickCount() + plat::TimeScale::Scale(kStepDeadlineMs);
}

void CKelvastDlg::OnUseSelected() {
  EnableWindow(IDC_AUTO, false);
  const int selected = m_combo.GetCurSel();
  if (selected == plat::CB_ERR) return;
  m_portName = m_combo.GetLBText(selected).toStdString();
  // Confines ProbePort to m_portName, whatever m_portIndex says.
  m_manual = true;
  m_state = LAUNCH_PROBE;
  m_deadline = plat::GetTickCount() + plat::TimeScale::Scale(kStepDeadlineMs);
}

void CKelvastDlg::OnCloseButton() {
  m_state = LAUNCH_NOT_FOUND;
  EndAsByOk();
}

// Calls the base class explicitly: the dialog's own OnOK leads to OnCloseButton and back here,
// without end.
void CKelvastDlg::EndAsByOk() { plat::DialogBase::OnOK(); }

// Reports why the program did not start, then ends the dialog. filesUntouched is true just for the
// check made before the ini files are written.
void CKelvastDlg::NotStarted(int error, bool filesUntouched) {
  m_state = LAUNCH_IDLE;
  m_port.Close();
  const QString name = QString::fromStdString(KindProgram[m_kind]);
  const QString folder = QString::fromStdString(GetExeFolder());  // ends in '/'
  // Drops the closing slash for display, "/opt/x/" to "/opt/x", but keeps a bare "/".
  const QString folderName = folder.size() > 1 ? folder.chopped(1) : folder;
  QString text = error == ENOENT ? Text(IDS_PROGRAM_MISSING).arg(name, folderName)
                                 : Text(IDS_PROGRAM_NOT_RUNNABLE).arg(name, folder + name);
  if (filesUntouched) text += "\n" + Text(IDS_NO_FILE_CHANGED);
  MessageBox(text, QStringLiteral("Kelvast"), plat::MB_OK | plat::MB_ICONSTOP);
  EndAsByOk();
}

void CKelvastDlg::SetStatus(const QString& text) {
  if (!m_status) return;
  m_status->setText(text);
  // The probe blocks this thread next: show the text now.
  m_status->repaint();
}

// Called through the queue of the dialog's thread when a second launcher starts, so a request made
// during a blocking step is served after it. A minimized window is restored first, since raising
// alone would not show it.
void CKelvastDlg::BringToFront() {
  ++m_frontRequests;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}
