#pragma once
// The calibration of a board's measuring input at two points (template 145): on a resistive board
// channel 1 against the Pt100 resistance, on a thermocouple board channel 2 (optionally less the
// zero reading) against the thermocouple voltage. With an access word (or in production) it also
// corrects the internal temperature channel against a reference the user enters. Writes run at the
// next channel-1 reply, then the sensor type is read again, which reloads the dialog. Before a
// write, and before its resend after Retry, the words the write carries over or works with are
// read again: another board on the port gets nothing, and the dialog reads it. Retry after a
// failure with no write under way reads the board again: points captured before are dropped (the
// user is told), and a production step starts its captures again. Closing the window under a
// batch on its way lets the batch end first.
// Results: 0 production step done, -1 link failure given up or invalid production step, -2
// cancelled, -1000 unrecognised sensor type.
#include <QStringList>
#include <cstdint>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "CWriteBatch.h"
#include "protocol/BoardCalibration.h"

class CCalibrationDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 145;
  static constexpr int IDC_LAMP = 1086;
  static constexpr int IDC_CURRENT_HEADING = 1048;
  static constexpr int IDC_CURRENT = 1049;
  static constexpr int IDC_SENSOR = 1010;
  static constexpr int IDC_LOW_HEADING = 5051;
  static constexpr int IDC_HIGH_HEADING = 1052;
  static constexpr int IDC_COUNTS_HEADING = 1055;
  static constexpr int IDC_LOW_COUNT = 1053;
  static constexpr int IDC_HIGH_COUNT = 1054;
  static constexpr int IDC_DEGREES_HEADING = 1058;
  static constexpr int IDC_DEGREES_LOW = 1065;
  static constexpr int IDC_DEGREES_HIGH = 1066;
  static constexpr int IDC_QUANTITY_HEADING = 1061;
  static constexpr int IDC_QUANTITY_LOW = 1067;
  static constexpr int IDC_QUANTITY_HIGH = 1068;
  static constexpr int IDC_RADIO_DEGREES = 1062;
  static constexpr int IDC_RADIO_QUANTITY = 1063;
  static constexpr int IDC_MEMO_LOW = 1047;
  static constexpr int IDC_MEMO_HIGH = 1050;
  static constexpr int IDC_CALIBRATE = 1069;
  static constexpr int IDC_CANCEL = 1072;
  static constexpr int IDC_INTERNAL_HEADING = 1071;
  static constexpr int IDC_INTERNAL = 1056;
  static constexpr int IDC_REFERENCE_HEADING = 1074;
  static constexpr int IDC_REFERENCE = 1083;
  static constexpr int IDC_CORRECT = 1078;
  static constexpr int TIMER_POLL = 12;
  static constexpr int kPollMs = 200;

  explicit CCalibrationDlg(QWidget* parent = nullptr);
  ~CCalibrationDlg() override;

  static void RegisterTemplate();

  // Production: m_mode 1 and m_step 1 (resistive board) or 2 (thermocouple board).
  int32_t m_mode = 0;
  int32_t m_step = -1;
  // 0: the degrees row is edited; 1: the ohm or microvolt row.
  int32_t m_rtdTc = 0;
  // In a production cycle, what the cycle knows of the board it started on; each write of the
  // step is confirmed against it and adds to it.
  BoardCheck* m_cycleBoard = nullptr;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(int id) override;
  void OnCommand(int id, int code) override;
  void OnClick(int id) override;
  bool OnCtlColor(int id, QColor& background, QColor& text) override;
  void OnDestroy() override;
  // The points or correction batch the board has not acknowledged whole (CWriteBatch::Unfinished).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  enum class WriteKind { None, Points, Correction };

  bool CorrectionShown() const;
  void SetTexts();
  void ReadSensorType();
  void SendCalibrationBatch();
  void SendPollBatch();
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnSensorTypeReply(int family);
  void OnWordReply(uint8_t word);
  void OnPointCountsRead();
  void OnChannel1(uint16_t n);
  void OnChannel2(uint16_t n);
  void ShowInternal(bool valid);
  // The internal temperature of the count n of the KTY (resistive board) or of the Pt100 reference
  // (thermocouple board); "---" while its line has no span.
  void ShowInternalOf(uint16_t n);
  void OnLinkFailed() override;
  void OnMemoLow();
  void OnMemoHigh();
  void OnEditLeft(int id);
  void SelectRow(int row);
  bool LoadPresets();
  void WritePoints();
  void WriteCorrection();
  // Sends m_batch whole, then reads the sensor type, which reloads the dialog.
  void SendBatch();
  void OnBatchWritten();
  // Reads the words m_batch carries over or works with again before it goes out.
  void ConfirmThenSend();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;
  // The words the write of m_writeKind depends on, identity included.
  std::vector<uint8_t> CheckedWords() const;
  void RefuseWrite(const char* key, const QStringList& args = {});
  // Says which point, or which pair of points, the board cannot take, and what it could.
  void RefusePoints(BoardCalibration::Refusal why, long lowCount, long highCount);
  // In production, where the points are taken in turn, a refused count opens both captures again
  // and leads to the one to take (IDC_MEMO_LOW or IDC_MEMO_HIGH).
  void RetakePoints(int memo);
  // A point was captured since the last reading of the board.
  bool PointCaptured() const { return m_lowCaptured || m_highCaptured; }
  // A quantity (ohms or microvolts) with its unit and its degrees, as a refusal shows it; a
  // quantity off the sensor's curve as the degrees it came from.
  QString DescribeQuantity(double quantity, double degrees) const;
  void ShowNotCaptured();
  void SetCountLabel(int id, long count);
  double ToQuantity(double degrees) const;
  double ToDegrees(double quantity) const;
  void EndWith(int result);

  uint16_t m_zero = 0;
  uint8_t m_rtdDefaultsPending = 1;
  int32_t m_sensorType = -1;
  uint16_t m_currentCount = 0;
  bool m_currentRead = false;  // a channel reply has given the current count in this run
  uint16_t m_capturedLow = 0, m_capturedHigh = 0;
  // The board's words as read and what they mean: the points, the internal temperature's line.
  BoardCalibration m_board;
  double m_internalTemp = 0;
  bool m_internalValid = false;  // an internal temperature has been computed in this run
  double m_degreesHigh = 0, m_degreesLow = 0, m_quantityHigh = 0, m_quantityLow = 0;
  double m_reference = 0;
  CRedmark m_lamp;
  int32_t m_result = -1;
  int32_t m_writeCorrectionPending = 0, m_writePointsPending = 0, m_presetsPending = 0;
  int32_t m_endAfterReread = 0;
  // The write on its way (or cut by a link failure, kept for Retry) and what it is.
  WriteKind m_writeKind = WriteKind::None;
  CWriteBatch m_batch;
  // The points of this run reached the board whole (a production step needs them first).
  bool m_pointsWritten = false;
  bool m_exchanging = false;
  // What the last reading of the board gave (identity and calibration words), the confirmation of
  // the write on its way, and which point was captured since that reading (a count shown
  // otherwise is the one the board holds).
  BoardCheck m_read;
  BoardCheck m_check;
  bool m_lowCaptured = false, m_highCaptured = false;
  bool m_confirming = false;
  // A Retry's reading of the board drops the points captured before it: the user is told once
  // that reading is in.
  bool m_tellPointsDropped = false;
};
