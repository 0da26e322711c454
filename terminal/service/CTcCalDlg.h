#pragma once
// The thermocouple calibration of a thermocouple board (template 153): the cold-junction
// reference (the Pt100 channel 1 at 100 ohm and at the resistance of a reference temperature) and
// the thermocouple gain from two captured channel-2 counts. The write stores the four counts, the
// gain, the reference temperature and resistance and the sensor type the gain belongs to.
// Guided (production) mode leads the operator through the four captures and writes by itself.
// A write, and its resend after Retry, first reads the board's identity and the words the write
// carries over or works the gain out from: another board on the port gets nothing, and is read.
// Leaving under a write on its way (Esc, the close box, the exit button) lets the write end first.
// Results: 0 left or guided write done, -1 link failure given up or a guided step refused,
// -2 Esc, 1221 the board reports a sensor type other than thermocouple K or J.
#include <cstdint>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "CWriteBatch.h"
#include "protocol/BoardCalibration.h"

class CTcCalDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 153;
  static constexpr int IDC_TITLE = 1091;
  static constexpr int IDC_LAMP = 1095;
  static constexpr int IDC_SUBTITLE = 1101;
  static constexpr int IDC_SENSOR_HEADING = 1057;
  static constexpr int IDC_SENSOR = 1103;
  static constexpr int IDC_CURRENT_HEADING = 1048;
  static constexpr int IDC_TC_HEADING = 1049;
  static constexpr int IDC_TC_CURRENT = 1102;
  static constexpr int IDC_PT_HEADING = 1056;
  static constexpr int IDC_PT_CURRENT = 1051;
  static constexpr int IDC_DEGREES_HEADING = 1058;
  static constexpr int IDC_MIN_HEADING = 1059;
  static constexpr int IDC_MAX_HEADING = 1060;
  static constexpr int IDC_LOW_TEMP = 1065;
  static constexpr int IDC_REF_TEMP = 1066;
  static constexpr int IDC_COUNTS_HEADING = 1055;
  static constexpr int IDC_TC_COLUMN = 1061;
  static constexpr int IDC_PT_COLUMN = 1062;
  static constexpr int IDC_LOW_HEADING = 5051;
  static constexpr int IDC_HIGH_HEADING = 1052;
  static constexpr int IDC_POINT_A = 1104;
  static constexpr int IDC_POINT_B = 1105;
  static constexpr int IDC_COUNT_100 = 1106;
  static constexpr int IDC_COUNT_REF = 1107;
  static constexpr int IDC_MEMO_LOW_TC = 1108;
  static constexpr int IDC_MEMO_HIGH_TC = 1109;
  static constexpr int IDC_MEMO_LOW_PT = 1110;
  static constexpr int IDC_MEMO_HIGH_PT = 1111;
  static constexpr int IDC_GAIN_HEADING = 1063;
  static constexpr int IDC_GAIN = 1112;
  static constexpr int IDC_COMPUTE = 1114;
  static constexpr int IDC_NEW_GAIN_HEADING = 1064;
  static constexpr int IDC_NEW_GAIN = 1113;
  static constexpr int IDC_PROGRESS = 1098;
  static constexpr int IDC_WRITE = 1097;
  static constexpr int IDC_EXIT = 1013;
  static constexpr int TIMER_POLL = 14;
  static constexpr int kPollMs = 200;
  static constexpr int kWriteWords = 8;
  // The gain a guided calibration accepts.
  static constexpr int kGuidedGainMin = 170;
  static constexpr int kGuidedGainMax = 230;

  explicit CTcCalDlg(QWidget* parent = nullptr);
  ~CTcCalDlg() override;

  static void RegisterTemplate();

  // 1: production mode; set before the run.
  int m_guided = 0;
  // In a production cycle, what the cycle knows of the board it started on; the write is
  // confirmed against it and adds to it.
  BoardCheck* m_cycleBoard = nullptr;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(int id) override;
  void OnClick(int id) override;
  bool OnCtlColor(int id, QColor& background, QColor& text) override;
  void OnDestroy() override;
  // The eight words the board has not acknowledged (CWriteBatch::Unfinished).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void SetTexts();
  void SendPollBatch();
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnWordReply(uint8_t word);
  void OnGainReply(int16_t gain);
  void OnLinkFailed() override;
  void Capture(int id);
  // Computes the gain from the four counts; false when a count is missing or the points are
  // equal (the missing-count box has been shown for the first).
  bool ComputeGain();
  void OnGuidedLastCapture();
  // Queues the eight words; false when the write is refused (its box has been shown).
  bool Write();
  // Takes the current count of the capture button's channel; false (after saying why) when no
  // count was read yet or it does not fit a word.
  bool CanCapture(int id);
  void OnExit();
  void Close();
  void SetCount(int id, int32_t& member, int32_t value);
  void ShowMissingCount();
  void ShowGainRefused();
  // Reads the board again: its identity and stored counts, as when the dialog opened.
  void ReadBoard();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  CRedmark m_lamp;
  int32_t m_sensorType = -1;
  int32_t m_gain = -1;
  int32_t m_refCount = -1;
  int32_t m_count100 = -1;
  int32_t m_pointB = -1;
  int32_t m_pointA = -1;
  int32_t m_channel2 = 0;
  int32_t m_channel1 = 0;
  int32_t m_writeStep = 0;
  // A channel has replied in this run: before that there is no count to capture.
  bool m_channel1Read = false, m_channel2Read = false;
  // The eight words of the last write; kept whole for Retry when a link failure cuts it.
  CWriteBatch m_batch;
  // The board's words as read and what they mean.
  BoardCalibration m_board;
  int32_t m_zero = 0;
  double m_refTemp = 0;
  int32_t m_result = -1;
  int32_t m_refPresetPending = 0;
  int32_t m_writePending = 0;
  int32_t m_writeRunning = 0;
  // What the last read of the board gave (identity, the counts 4, 10, 12, 14 and the reference
  // temperature 16), the confirmation of the write on its way, and whether a count was captured
  // since that read.
  BoardCheck m_read;
  BoardCheck m_check;
  bool m_countCaptured = false;
  bool m_confirming = false;
};
