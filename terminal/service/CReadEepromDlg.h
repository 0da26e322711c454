#pragma once
// Reads a board's 32 memory words and checks its calibration checksum (word 36) against the
// words it covers (dialog 169). Ends with 0 when word 36 matches, -1001 when it does not, -1 after
// a link failure, -2 after "Annulla", Esc or closing.
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

#include "CLinkDialog.h"

class CReadEepromDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int kChecksumMismatch = -1001;

  explicit CReadEepromDlg(QWidget* parent = nullptr);
  ~CReadEepromDlg() override;

  int m_sensorType = -1;  // the board family whose checksum rule applies
  QString m_message;      // empty: the language file's text

 protected:
  bool OnInitDialog() override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;

 private:
  void ReadNextWord();

  QFont m_font;
  int m_progressLow = 0;
  int m_progressHigh = 32;
  int m_progressPos = 0;
  int m_command = -1;
  uint8_t m_word = 255;
  uint16_t m_storedChecksum = 0;
  std::array<uint16_t, 32> m_words{};
};
