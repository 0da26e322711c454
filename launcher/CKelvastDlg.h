#pragma once
// The launcher's one dialog. A 500 ms timer drives its states: list the ports, wait for the user,
// probe one row of the probe table on one port per tick, hand the port over and start the program,
// or say that nothing answered. The probe steps block the dialog's thread for their waits and reads
// (at most about 15 s each); the status line is repainted before each blocking part.
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "CSerialPort.h"
#include "ui/ComboBox.h"
#include "ui/DialogBase.h"

class QAbstractButton;
class QFrame;
class QLabel;

class CKelvastDlg : public plat::DialogBase {
 public:
  enum LaunchState {
    LAUNCH_ENUMERATE = 0,
    LAUNCH_WAIT_USER = 1,
    LAUNCH_PROBE = 2,
    LAUNCH_FOUND = 3,
    LAUNCH_START = 4,
    LAUNCH_NOT_FOUND = 5,
    LAUNCH_IDLE = 6,
  };
  static constexpr int kTimerId = 1;

  explicit CKelvastDlg(QWidget* parent = nullptr);
  ~CKelvastDlg() override;

  // Fills ports with the names of the present ports ("COMn"), n ascending.
  bool EnumeratePorts(std::vector<std::string>& ports);
  // One probe step: 0xFF to go on probing, 0 when the list is exhausted, else the DeviceKind of
  // the row that passed (the port then stays open).
  uint8_t ProbePort();

  // A later start of the launcher asks this one to come to the front.
  void BringToFront();
  int FrontRequests() const { return m_frontRequests; }
  int State() const { return m_state; }
  // The display went away while the dialog runs: the port under probe closes, as it does when the
  // dialog ends. No window is touched.
  void EndSession() { m_port.Close(); }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnTimer(int id) override;
  void OnCommand(int id, int code) override;
  // Enter presses "Chiudi", Esc presses "Auto".
  void OnOK() override;
  void OnCancel() override;

 private:
  void OnAuto();
  void OnUseSelected();
  void OnCloseButton();
  void EndAsByOk();
  // The program of m_kind could not be started (error as CheckProgram or LaunchProgram gives it):
  // the box that names it, then the end. filesUntouched adds that no file was changed.
  void NotStarted(int error, bool filesUntouched);
  void SetStatus(const QString& text);
  bool DeadlinePassed() const;

  QIcon m_hIcon;
  int m_state = LAUNCH_ENUMERATE;
  uint8_t m_kind = 0;
  std::vector<std::string> m_ports;
  CSerialPort m_port;
  QPointer<QLabel> m_status;
  std::string m_portName;
  std::string m_iniFile;
  std::string m_section;
  std::string m_key;
  int m_portIndex = 0;
  int m_rowIndex = 0;
  plat::ComboBox m_combo;
  uint32_t m_deadline = 0;
  QPointer<QAbstractButton> m_btnUseSelected;
  QPointer<QAbstractButton> m_btnAuto;
  bool m_manual = false;
  int m_frontRequests = 0;
  QPointer<QFrame> m_border;
};
