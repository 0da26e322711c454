#pragma once
// Shows the preset of the current lot (dialog 161), checks that the connected board is of the
// lot's kind and, on "Accetta", writes the same seven preset words into it (none when no board of
// the lot has been finished yet: the cycle start has just written them). Ends with 0 when the
// board was accepted, -1 after a kind mismatch, a link failure or closing the window, -2 after
// "Interrompi" or Esc. BoardKind() then tells the kind the board reported (1 or 2). The board's
// identity is read with its kind (unless the cycle has it already), and confirmed before the
// chain: another board gets nothing (-1). Leaving under the chain lets it end first.
#include <QFont>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CPresetChain.h"
#include "CWriteBatch.h"

class CShowSettingsDlg : public CLinkDialog {
  Q_OBJECT

 public:
  explicit CShowSettingsDlg(QWidget* parent = nullptr);
  ~CShowSettingsDlg() override;

  int BoardKind() const { return m_boardKind; }
  // Set by the production cycle when its cycle start has just written the preset into the board
  // at hand; otherwise "Accetta" always writes it (a board that replaces one of the lot which
  // never got its serial number has not been written in this lot).
  bool m_presetWritten = false;
  // The production cycle's record of its board; without one the dialog keeps its own.
  BoardCheck* m_cycleBoard = nullptr;

 protected:
  bool OnInitDialog() override;
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  // The preset words from the one on the wire to the chain's end (CWriteBatch::UnfinishedFrom).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void OnAccept();
  void LoadPresets();
  void ShowPresets();
  void WriteWord(uint8_t word);
  BoardCheck& Board() { return m_cycleBoard != nullptr ? *m_cycleBoard : m_ownBoard; }
  // Accept comes on once the board has told its kind and been read.
  void OfferAccept();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  QFont m_font;
  int m_boardKind = -1;
  int m_chainStep = -1;
  bool m_chainCut = false;  // the link failed under m_chainStep: nothing more of the chain goes
  int m_outputType = -1;
  int m_sensorType = -1;
  int m_lowerThreshold = -1;
  int m_upperThreshold = -1;
  int m_lot = -1;
  int m_action = -1;
  int m_emergencyAction = -1;
  CPresetChain m_chain;
  bool m_identified = false;
  bool m_kindAccepted = false;
  CWriteBatch m_chainWords;  // the chain's words, for the confirmation and the board's record
  BoardCheck m_ownBoard;
};
