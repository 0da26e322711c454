#pragma once
// Writes the default calibration of the KTY channel from ZYL.INI (VALORI_DEFAULT) into words 22,
// 24, 14 and 16 of a resistive board, one write after each acknowledgement (dialog 164). Ends with
// 0 when the four words were acknowledged, -1 when the link failed or the window was closed while
// writing, -2 after "Annulla" or Esc. A default that is missing or does not fit its word (a
// temperature in tenths, a count from 0 to 14000) writes nothing: the dialog names the keys to
// set and ends with -1. In a production cycle the board is first confirmed as the one the cycle
// started on: another board gets nothing, and the step ends with -1. Leaving under the chain lets
// it end first.
#include <QFont>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CWriteBatch.h"

class CSendKtyDlg : public CLinkDialog {
  Q_OBJECT

 public:
  explicit CSendKtyDlg(QWidget* parent = nullptr);
  ~CSendKtyDlg() override;

  // What the production cycle knows of its board (none outside a cycle); the four words are
  // confirmed against it and added to it.
  BoardCheck* m_cycleBoard = nullptr;

 protected:
  bool OnInitDialog() override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  // The words from the one on the wire to the last (CWriteBatch::UnfinishedFrom).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  // Reads and checks the four defaults; false (after saying what is wrong) when one is missing
  // or does not fit its word.
  bool LoadDefaults();
  void WriteWord(int word);
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  QFont m_font;
  int m_progressLow = 0;
  int m_progressHigh = 3;
  int m_progressPos = 0;
  int m_chainStep = -1;
  bool m_chainCut = false;  // the link failed under m_chainStep: nothing more of the chain goes
  long long m_tempHigh = 0;
  long long m_tempLow = 0;
  long long m_countHigh = 0;
  long long m_countLow = 0;
  // The coded words 22, 24, 14 and 16, checked before the first write.
  uint16_t m_coded22 = 0, m_coded24 = 0, m_coded14 = 0, m_coded16 = 0;
  // The four words as one write, for the confirmation and for the cycle's record.
  CWriteBatch m_words;
};
