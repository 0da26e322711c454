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
// the middle, the user is told, and Retry sends the whole write again.
//
// Ways out: "Chiudi" and Esc (-2), the close box (-1), Cancel on the link-failure box (-1). Replies
// that were already waiting when the dialog was told to end are freed, never delivered.
#include <cstdint>
#include <optional>
#include <vector>

#include "CCalorix.h"
#include "CLabelControl.h"
#include "CLinkDialog.h"
#include "CRedmark.h"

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
  double DisplayOffset() const { return m_displayOffset; }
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

 private:
  void End(int code);
  void SendRead(int word);
  void OnWordReply(int word, const ReplyFrame& frame);
  void OnChannelReply(int channel, uint16_t count);
  void OnWriteAcknowledged();
  void EnableButtons();
  // The offset, degC, that word 48 holding `coded` gives (0 for an erased word, a zero data byte or
  // a line with no span).
  double OffsetOfWord(uint16_t coded) const;
  // The threshold count that keeps its displayed value when the offset grows by `shift`;
  // nothing when the threshold or its moved value lies outside what the sensor measures, or the
  // count does not fit the word.
  std::optional<int16_t> MovedThreshold(int16_t count, double shift) const;
  void Refuse(const QString& text, const QString& caption);
  void SendNextWrite();
  double ThermocoupleCelsius(double microvolts) const;
  void ShowValue(bool main, double gaugeValue, const QString& text);

  CRedmark m_lamp;
  CCalorix m_mainGauge, m_auxGauge;
  CLabelControl m_mainValue, m_auxValue;

  int16_t m_sensorType = -1;
  bool m_initialRead = false;
  // Calibration values as the live display keeps them: the main line's counts (line A or C), the
  // other line's counts (line B or D), ohms of line A, KTY degrees of line B, microvolts of line C,
  // ohms and reference temperature of line D.
  int16_t m_mainCount1 = 0, m_mainCount2 = 0, m_auxCount1 = 0, m_auxCount2 = 0;
  double m_r1 = 0, m_r2 = 212;
  double m_ktyLow = -10, m_ktyHigh = 40;
  int32_t m_microvolt1 = 0, m_microvolt2 = 0;
  uint16_t m_microvoltHigh = 0;
  double m_r0 = 0, m_referenceTemp = 0;  // line D: 100 ohm and m_r0 ohm

  double m_resistanceOffset = 0;  // ohms, CONFIGURAZIONE/OFFSET_EST
  int16_t m_minCount = 0, m_maxCount = 0;  // thresholds as stored
  uint16_t m_offsetCoded = 0;              // word 48 as stored (coded)
  double m_oldOffset = 0, m_displayOffset = 0, m_newOffset = 0;
  // Words of the calibration set read since the last request of word 58 (bit = word / 2).
  uint32_t m_wordsRead = 0;
  bool m_ready = false;
  // The write under way: each word goes on the acknowledgement of the one before.
  struct PendingWrite {
    uint8_t word;
    int16_t value;
  };
  std::vector<PendingWrite> m_writes;
  size_t m_nextWrite = 0;
  bool m_writeInProgress = false;
  bool m_reset = false;
  bool m_writeRequested = false;
  int m_result = -1;
  bool m_ending = false;
};
