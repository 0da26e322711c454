#pragma once
// The offset dialog (215), behind the password dialog. It shows both measuring channels of a
// Kelvast(D) live, takes the temperature the display should show now, derives the display offset
// (word 48) from it and writes it, moving both thresholds so that they keep their displayed
// values. RESET writes offset 0.
//
// Opening asks word 52, then word 58 (sensor type), then the calibration words of that type as the
// live display does; the reply to word 8 starts polling batches of six requests 500 ms apart. The
// dialog needs the library link open (EnsureLibraryLink) and leaves it open.
//
// IMPOSTA and RESET stay off until the sensor type and every calibration word the write is worked
// out from have been read. A write is the offset and the two thresholds it moves, checked whole
// before the first word goes out and sent one word at a time; when the device stops answering in
// the middle, the user is told, and Retry sends the whole write again. An offset whose count word
// 48 would read back as something else (a 7-bit group of 0 reads as no offset) takes the
// neighbouring count that reads back as itself, and the user is asked when that shows another
// offset. After the write the three words are read back; the user is told which of them the
// device did not keep, and the display and thresholds go by what it holds.
//
// Ways out: "Chiudi" and Esc (-2), the close box (-1), Cancel on the link-failure box (-1). Replies
// that were already waiting when the dialog was told to end are freed, never delivered.
#include <cstdint>
#include <optional>
#include <vector>

#include <QStringList>

#include "BoardCheck.h"
#include "CCalorix.h"
#include "CLabelControl.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "protocol/BoardCalibration.h"

class COffsetDlg : public CLinkDialog {
 public:
  enum { IDD = 215 };
  static constexpr int IDC_MAIN_HEADING = 1001;
  static constexpr int IDC_MAIN_VALUE = 1014;
  static constexpr int IDC_MAIN_GAUGE = 1000;
  static constexpr int IDC_AUX_HEADING = 1003;
  static constexpr int IDC_AUX_VALUE = 1015;
  static constexpr int IDC_AUX_GAUGE = 1002;
  static constexpr int IDC_WANTED_CAPTION = 1171;
  static constexpr int IDC_WANTED = 1181;
  static constexpr int IDC_SET = 1182;
  static constexpr int IDC_RESET = 1183;
  static constexpr int IDC_LAMP = 1086;
  static constexpr int IDC_PROGRESS = 1186;
  static constexpr int TIMER_POLL = 15;
  static constexpr int kPollPauseMs = 500;
  // The largest offset, either way, that is refused.
  static constexpr double kOffsetLimit = 50.0;

  explicit COffsetDlg(QWidget* parent = nullptr);
  static void RegisterTemplate();

  int SensorType() const { return m_sensorType; }
  double DisplayOffset() const { return m_board.DisplayOffset(); }
  // True once the sensor type and every word a write needs have been read.
  bool ReadyToWrite() const { return m_ready; }

  void ReadSensorType();
  void ReadCalibrationWords();
  void PollDevice();
  void SetGaugeRanges();
  void OnSet();
  void OnReset();
  // 0, or -30 when the entry is refused (its box has been shown).
  int ValidateOffset();
  // 0 started, -1 nothing sent (not ready, refused, or a write already running).
  int WriteOffset();
  void FilterEntry();

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(int id) override;
  bool TakesReplies() const override { return !m_ending; }
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnCommand(int id, int code) override;
  void OnClick(int id) override;
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;
  // The write whose words have begun to go out and are not all acknowledged.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;
  // What a SET writes, for telling what was not written.
  static QString NotWrittenNames();

 private:
  void End(int code);
  void SendRead(uint8_t word);
  void OnWordReply(int word, const ReplyFrame& frame);
  void OnChannelReply(int channel, uint16_t count);
  void OnWriteAcknowledged();
  void EnableButtons();
  void Refuse(const QString& text, const QString& caption);
  void SendNextWrite();
  void ShowValue(bool main, double gaugeValue, const QString& text);
  // The words of a write read back: each reply compared with what was written; once all have
  // come the user is told which values the device did not keep, and the buttons come back.
  void CheckReadBack(int word, uint16_t raw);
  // The offset count to write for the new offset, or nothing when the user is told it cannot
  // be (or declines the nearest one the word can hold).
  std::optional<int16_t> ChooseOffsetCount();
  // The board at hand: before the first word of a write and before a resend, the identity words
  // and the words the write moves and converts with are read again and compared with the read.
  void ConfirmWriteBoard();
  // Drops whatever is queued, tells the user that the write was not made (when one was asked
  // for), and reads the board on the port as at the opening.
  void ReadNewBoard(bool tellNotWritten);

  CRedmark m_lamp;
  CCalorix m_mainGauge, m_auxGauge;
  CLabelControl m_mainValue, m_auxValue;

  int16_t m_sensorType = -1;
  bool m_initialRead = false;
  // The board's words as read, the thresholds and word 48 included, and what they mean; it starts
  // with the resistance offset of CONFIGURAZIONE/OFFSET_EST. A write's thresholds are taken into
  // it once the board has them; word 48 comes from the read that follows.
  BoardCalibration m_board;
  double m_newOffset = 0;
  // Words of the calibration set read since the last request of word 58 (bit = word / 2).
  uint32_t m_wordsRead = 0;
  bool m_ready = false;
  // From the request of word 58 until the reply to word 8 ends the read.
  bool m_readingBoard = false;
  BoardCheck m_check;
  // The write under way: each word goes on the acknowledgement of the one before.
  struct PendingWrite {
    uint8_t word;
    int16_t value;
  };
  std::vector<PendingWrite> m_writes;
  size_t m_nextWrite = 0;
  std::vector<PendingWrite> m_readBack;
  QStringList m_notKept;
  bool m_writeInProgress = false;
  // A word of the write in progress has gone out; a link failure cut the write after that, and it
  // has not gone out again since.
  bool m_writeWordsSent = false;
  bool m_writeCut = false;
  bool m_reset = false;
  bool m_writeRequested = false;
  // The board read when SET was asked: a read before the write begins (Retry after a link
  // failure) that finds another board drops the SET, told.
  std::optional<BoardCalibration> m_askedOn;
  // The main channel has shown a reading since the board was last read: a SET asked for is worked
  // out from it, never from a reading of the board that was on the port before.
  bool m_readingShown = false;
  int m_result = -1;
  bool m_ending = false;
};
