#pragma once
// The KTY calibration of a resistive board (template 150): the KTY input on channel 2 at two
// points. The user captures the current channel-2 count for each point (or loads the defaults of
// ZYL.INI) and gives its temperature; the write stores the two temperatures in tenths of a degree
// and the two counts. The dialog polls while the board reports the resistive type and ends with
// 1221 when it reports another one. A write, and its resend after Retry, first reads the board's
// identity and the four words again: another board on the port gets nothing, and is read. Leaving
// under a write on its way lets the write end first. Results: 1 left, 1221 another sensor type,
// 0 link failure given up.
#include <cstdint>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "CWriteBatch.h"
#include "protocol/BoardCalibration.h"

class CKtyCalDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 150;
  static constexpr int IDC_TITLE = 1091;
  static constexpr int IDC_LAMP = 1095;
  static constexpr int IDC_SUBTITLE = 1092;
  static constexpr int IDC_CURRENT_HEADING = 1048;
  static constexpr int IDC_CURRENT = 1049;
  static constexpr int IDC_MEMO_LOW = 1047;
  static constexpr int IDC_MEMO_HIGH = 1050;
  static constexpr int IDC_DEFAULT = 1051;
  static constexpr int IDC_COUNTS_HEADING = 1055;
  static constexpr int IDC_DEGREES_HEADING = 1058;
  static constexpr int IDC_LOW_HEADING = 5051;
  static constexpr int IDC_HIGH_HEADING = 1052;
  static constexpr int IDC_LOW_COUNT = 1053;
  static constexpr int IDC_HIGH_COUNT = 1054;
  static constexpr int IDC_LOW_TEMP = 1065;
  static constexpr int IDC_HIGH_TEMP = 1066;
  static constexpr int IDC_PROGRESS = 1098;
  static constexpr int IDC_WRITE = 1097;
  static constexpr int IDC_EXIT = 1013;
  static constexpr int TIMER_POLL = 13;
  static constexpr int kPollMs = 200;
  static constexpr int kWriteWords = 4;

  explicit CKtyCalDlg(QWidget* parent = nullptr);
  ~CKtyCalDlg() override;

  static void RegisterTemplate();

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
  // The four words the board has not acknowledged (CWriteBatch::Unfinished).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void SetTexts();
  void SendOpeningBatch();
  void SendPollBatch();
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnWordReply(uint8_t word);
  void OnLinkFailed() override;
  void OnMemoLow();
  void OnMemoHigh();
  void OnDefault();
  void OnWrite();
  void OnExit();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  CRedmark m_lamp;
  int m_writeStep = 0;
  // The four words of the last write; kept whole for Retry when a link failure cuts it.
  CWriteBatch m_batch;
  // The board's words as read and what they mean.
  BoardCalibration m_board;
  double m_highTemp = 0;
  double m_lowTemp = 0;
  // What the opening read of the board gave (identity and the four words the write carries over
  // unless captured or typed anew), the confirmation of the write on its way, and whether a count
  // was captured since that read.
  BoardCheck m_read;
  BoardCheck m_check;
  bool m_countCaptured = false;
  bool m_confirming = false;
};
