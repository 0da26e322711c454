#pragma once
// The configuration program's main window: port choice, language choice, parameter read and
// write, live temperature, and the device procedures (calibration, restore defaults, further
// commands). Controls and shared variables keep the names the program's forms give them; they
// are public so the program's other forms and the tests can reach them.
//
// Every exchange with the device runs on the UI thread and processes no user input while it
// waits (it blocks on the port with a bound), so no polling tick, click or repaint runs inside a
// transfer. A handler that talks to the device holds m_busy; polling ticks that fall due meanwhile
// (also while its question box is open) are dropped.
#include <QLocale>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "forms/CommControl.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class ThermometerBar;
class frmAbout;
namespace plat {
class FormTimer;
}

class Form1 : public QWidget {
 public:
  explicit Form1(QWidget* parent = nullptr);
  ~Form1() override;

  // Start-up: reads ZylS.ini, applies the language, fills the lists and opens the port. False
  // when the user refused to create a missing ZylS.ini: the program then ends without showing
  // the window.
  bool Form_Load();

  // --- Event handlers -------------------------------------------------------------------------
  void ComCom_Click();
  void Option_Click(int language);  // 1 Italian, 2 English, 3 German
  void Command1_Click();            // STOP
  void Comm_Info_Click();
  void Comm_Esci_Click();
  void Com_LETT_Click();            // parameter read
  void Comm_IM_Click();             // parameter write
  void Timer1_Timer();              // one temperature poll
  void Timer2_Timer();              // start-up lock-out of the read button
  // The program's closing when its session ends (a signal, or the display goes away) while it
  // runs: the ports close. No window is touched. A write cut short whose write-again question is
  // open goes no further: what the device did not confirm is named on standard error.
  void SessionClosing();

  // --- Transfer and byte helpers (byte strings: one byte per char) ----------------------------
  // Sends a 7-byte frame on the device's port (MSComm1) through Transfer; anything else is not
  // sent and gives "Timeout".
  std::string TRASMETTI(const std::string& stra, double maxtimeout, size_t mincar);
  static char CeckSUM(const std::string& x);
  int16_t MONO_LEGGI(int indirizzoL);
  int16_t MONO_SCRIVI(int indirizzoL, int16_t& dato);
  static int32_t DECI(QString& x);
  static QString FEX(int nd);
  static QString FEX4(double nd);
  static QString PUNTO(const QString& xx);
  // Waits the given seconds (on the test clock), sleeping; no user input is processed.
  static void ASPETTA(double secondi);
  void SPEGNI_COMM();

  // --- Calibration and further device commands -------------------------------------------------
  int16_t CALIB_AUTO(int16_t& x);
  int16_t MANDA(int b1, int b2, int b3, int b4, int b5, int b6, int b7);
  // Sends bytes to the calibrator (MSComm2) through Transfer.
  std::string TRASMETTI2(const std::string& stra, double maxtimeout, size_t mincar);
  void FASE_FINALE(int16_t& point);
  void FASE_SENZA_CAL(int16_t& point);
  void LEGGI_valori_CAL();
  void SET_DEFAULT();
  int16_t ALL_SCRIVI(double& datoh, double& datol);
  int16_t BOOT_MODE(double& x);
  QString TEMPERATURA(int16_t& x);

  // Builds a frame with the protocol library: 'S', the command, the four parameters and the
  // checksum. Every byte must lie in 0 .. 255 and the command must be one the device knows;
  // otherwise the result is empty and must not be sent (TRASMETTI sends nothing).
  static std::string Frame(int command, int p1, int p2, int p3, int p4);

  // --- Form variables ------------------------------------------------------------------------
  int16_t Tipo_sensore = 0;
  int16_t Tipo_uscita = 0;
  int16_t Azione = 0;
  int16_t Start_c = 0;
  int16_t Ritenzione_s = 0;
  int32_t Set_point_max = 0;
  int32_t Set_point_min = 0;
  int32_t Serial_number = 0;
  int32_t Lotto_produzione = 0;
  double SEC_CAL = 0;  // countdown of the calibration, seconds
  int16_t SENZA_CAL = 0;
  // The last three calibration values read from addresses 40 to 45 (kept for inspection only).
  std::array<int32_t, 3> m_calibrationValues{};

  // --- Controls -------------------------------------------------------------------------------
  QGroupBox* Frame_Com = nullptr;
  QComboBox* ComCom = nullptr;
  QLabel* Image1 = nullptr;
  QGroupBox* Frame3 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image3 = nullptr;
  QLabel* Image4 = nullptr;
  QRadioButton* Option1 = nullptr;
  QRadioButton* Option2 = nullptr;
  QRadioButton* Option3 = nullptr;
  QTabWidget* SSTab1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Com_LETT = nullptr;
  plat::FormTimer* Timer1 = nullptr;
  plat::FormTimer* Timer2 = nullptr;
  QGroupBox* Frame2 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  std::array<QLineEdit*, 2> TextI{};
  std::array<QLabel*, 11> Label1{};
  QPushButton* Comm_IM = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* Label_TE = nullptr;
  ThermometerBar* PictureT = nullptr;
  QLabel* Label_AL = nullptr;
  QLabel* Label_TP = nullptr;
  QLabel* Label_TU = nullptr;
  QLabel* Label_LL = nullptr;
  QLabel* Label_NS = nullptr;
  std::array<QLabel*, 10> Label_ca{};
  QPushButton* Comm_Info = nullptr;
  QPushButton* Comm_Esci = nullptr;
  QLabel* ImageL = nullptr;
  std::array<QPixmap, 4> ImageR;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusDate = nullptr;
  QLabel* StatusTime = nullptr;
  plat::CommControl MSComm1;
  plat::CommControl MSComm2;  // the calibrator's port, when one is set up

  // Which picture the activity lamp shows: 0 idle, 1 transfer, 2 error, 3 calibrator; -1 none yet.
  int LampState() const { return m_lamp; }
  // Selects a list entry from code; a change runs the list's click handler, as a user's choice.
  void SelectPort(int index);
  // The about form while it is open.
  frmAbout* AboutForm() const;
  // What "Esci" does to end the program (tests replace it).
  std::function<void()> m_exitProgram;
  // The locale the number texts follow (the user's by default).
  QLocale m_locale;
  // Bytes the device has acknowledged in the last write (tests and diagnosis).
  int m_lastWrittenAddress = 0;
  // True from a read whose three exchanges all succeeded on the open port until the port
  // changes, the displays are cleared, a new read starts, any exchange with the device fails or
  // the device's defaults are restored. The write refuses without it: the sensor type, lists and
  // entries then hold nothing the device gave, or nothing it still holds.
  bool ParametersRead() const { return m_parametersRead; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void ShowLamp(int element);
  struct TransferResult {
    std::string reply;   // every byte received, then "Timeout" when short of mincar
    size_t received = 0;
    bool timedOut = false;
  };
  // The one transfer of both ports: shows lamp element `lampElement`, empties both queues of
  // `port`, sends `stra` and collects the answer until it holds mincar bytes, maxtimeout seconds
  // (at most an hour) have passed or the port is closed. Nothing is sent on a closed port or for
  // an empty text. Shows the idle lamp at its end.
  TransferResult Transfer(plat::CommControl& port, int lampElement, const std::string& stra,
                          double maxtimeout, size_t mincar);
  // Reply checks of the exchanges: the echo equals the frame and data arrived after it. A reply
  // cut short by the time-out counts as failed too.
  bool ReplyGood(const std::string& reply, const std::string& frame, size_t mincar) const;
  static int Byte(const std::string& reply, size_t position);  // 1-based
  // The communication-error question; true when the user answered Yes. Yes opens a port that
  // hung up again (ReopenLostPort).
  bool AskRetry();
  // A port that hung up (the adapter unplugged and plugged in again) counts as closed: the port
  // the list names is opened again, as a port choice opens it, before the next exchange. One
  // whose opening fails (the device not back yet) is tried again at the next Yes or READ.
  void ReopenLostPort();
  // Clears the displays as "STOP" does (without its reset of the action).
  void ClearDisplays();
  void StartPolling() ;
  void ApplyPollValue(int high, int low, int flags);
  bool ReadBlock(int address, int count, std::string& data);
  void SetEntryCorrected(int element, const QString& text);
  double EntryNumber(int element) const;
  // True when the whole entry is one decimal number (blanks around it, an optional sign, '.' or
  // the locale's separator); "//", "12abc" or an empty entry are none.
  bool EntryIsNumber(int element) const;
  // A write refused before anything was sent, or not taken as done after its read-back: says
  // why, in the form's language.
  void RefuseWrite(const QString& text);
  // A write refused because the form holds no values read from the device at hand (no read
  // since the last failure, or another device connected): clears the form as STOP does, then
  // says why.
  void RefuseUnread(const QString& text);
  // The incomplete-write question: what the device did not confirm from failedAddress on, and
  // whether to write everything again. True for Yes.
  bool AskWriteAgain(int failedAddress);
  // What tells one device from another: sensor type, output type, serial number and lot.
  struct Identity {
    int sensor = -1;
    int output = -1;
    int32_t serial = -1;
    int32_t lot = -1;
    bool operator==(const Identity&) const = default;
  };
  // What a complete read gave: the identity, and the bytes of addresses 3 to 9 (the lists, the
  // set points high byte first) as the device held them.
  struct ReadRecord {
    Identity identity;
    std::array<int, 10> bytes{};  // by address
  };
  enum class DeviceCheck { Same, Other, NoAnswer };
  // Reads again, with the read's own frames, the identity and every value that `batch` (the
  // bytes about to be written, by address) carries over from `read` unchanged, and compares them
  // with `read`. A value the batch changes is not compared: after a cut batch the device may hold
  // either value, and a set point cut between its bytes neither. Devices without a serial number
  // of one lot and type differ only there. Another device (or one no longer holding what was
  // read) clears the read state; `differing` then names what differs.
  DeviceCheck CheckDevice(const ReadRecord& read, const std::array<int, 10>& batch,
                          QStringList& differing);
  // The settings whose bytes in the last complete read differ from `batch` (the bytes written, by
  // address), named as the form labels them; a set point counts once for either byte.
  QStringList NotHeld(const std::array<int, 10>& batch) const;
  // The name of the setting at an address of the write (3, 4, 5; 6 or 8 for a set point) as the
  // form labels it.
  QString SettingName(int address) const;
  // The port list's text after an edit: the entry of the port that is open (empty when none).
  void ShowOpenPort();
  // The port an entry of the port list stands for.
  int PortOfEntry(int index) const;
  // The entry of a port, added after the sixteen when the port lies beyond them.
  int EntryOfPort(int port);
  void UpdateClock();

  int m_lamp = -1;
  bool m_busy = false;
  bool m_parametersRead = false;
  bool m_portLost = false;  // the port hung up and has not been opened again since
  ReadRecord m_read;  // of the device the last complete read came from
  // While the write-again question is open: the line that names what the device did not confirm.
  QString m_unfinishedWrite;
  bool m_lastTimedOut = false;
  size_t m_lastReceived = 0;
  QTimer* m_clock = nullptr;
  frmAbout* m_about = nullptr;
};
