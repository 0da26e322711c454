#pragma once
// The device settings tool (template 147): the live counts of both measuring channels, polled
// every 200 ms, and one batch that writes the thresholds, action, sensor type, output type, lot
// and serial number exactly as typed or picked, with no conversion. Results: 1 ESCI or Enter,
// 2 Esc or the close box, 0 when the device stopped answering and the user chose Cancel.
//
// The thresholds are counts of the board's own calibration line, and lot and serial number name
// one board: the dialog reads the board it was opened on (its identity and its main-line counts)
// and confirms it before every write and every resend after Retry. The words the write sets
// itself may hold their earlier value or the write's; another board gets nothing and is read.
// Every way out lets a write on its way end first.
#include <cstdint>

#include "CCalorix.h"
#include "CColorComboBox.h"
#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "CWriteBatch.h"

class CSettingsDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 147;
  static constexpr int IDC_LAMP = 1117;
  static constexpr int IDC_CH1_HEADING = 1042;
  static constexpr int IDC_CH1_COUNT = 1043;
  static constexpr int IDC_CH2_HEADING = 1045;
  static constexpr int IDC_CH2_COUNT = 1044;
  static constexpr int IDC_MAX_LABEL = 1072;
  static constexpr int IDC_MAX = 1079;
  static constexpr int IDC_MIN_LABEL = 1073;
  static constexpr int IDC_MIN = 1081;
  static constexpr int IDC_MAX_UNIT = 1085;
  static constexpr int IDC_MIN_UNIT = 1086;
  static constexpr int IDC_ACTION_LABEL = 1074;
  static constexpr int IDC_ACTION = 1080;
  static constexpr int IDC_SENSOR_LABEL = 1075;
  static constexpr int IDC_SENSOR = 1082;
  static constexpr int IDC_OUTPUT_LABEL = 1076;
  static constexpr int IDC_OUTPUT = 1083;
  static constexpr int IDC_SERIAL_LABEL = 1077;
  static constexpr int IDC_SERIAL = 1084;
  static constexpr int IDC_LOT_LABEL = 1039;
  static constexpr int IDC_LOT = 1040;
  static constexpr int IDC_WRITE = 1078;
  static constexpr int IDC_GAUGE = 1090;
  static constexpr int IDC_EXIT = 1013;
  static constexpr int TIMER_POLL = 11;
  static constexpr int kPollMs = 200;
  static constexpr int kWordsWritten = 7;

  explicit CSettingsDlg(QWidget* parent = nullptr);
  ~CSettingsDlg() override;

  static void RegisterTemplate();

  // What the dialog holds (tests look at these).
  int WriteCounter() const { return m_writeCounter; }

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnTimer(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnClick(int id) override;
  bool OnCtlColor(int id, QColor& background, QColor& text) override;
  void OnDestroy() override;
  // The seven words the board has not acknowledged (CWriteBatch::Unfinished).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void SetTexts();
  void FillCombos();
  void SendPoll();
  void OnWrite();
  void OnExit();
  void OnLinkFailed() override;
  void ShowCount(int id, const ReplyFrame& frame);
  // Reads the board's identity and counts; a write asked for meanwhile waits for them.
  void ReadBoard();
  void ConfirmThenWrite();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  CRedmark m_lamp;
  CCalorix m_gauge;
  CColorComboBox m_action;
  CColorComboBox m_sensor;
  CColorComboBox m_output;

  int32_t m_writeCounter = 0;
  // The seven words of the last write; kept whole for Retry when a link failure cuts it.
  CWriteBatch m_batch;
  int32_t m_actionIndex = -1;
  int32_t m_sensorIndex = -1;
  int32_t m_outputIndex = -1;
  uint32_t m_lot = 0;
  uint32_t m_serial = 0;
  int32_t m_maxThreshold = 0;
  int32_t m_minThreshold = 0;
  // The board as read, the confirmation of the write on its way, and the states in between.
  BoardCheck m_read;
  BoardCheck m_check;
  bool m_reading = false;
  bool m_writeWaiting = false;
  bool m_confirming = false;
};
