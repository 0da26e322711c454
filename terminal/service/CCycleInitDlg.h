#pragma once
// Starts a new lot (dialog 160): identifies the board kind, takes the lot number and the output
// type, saves the lot state (INIT_CICLO_TARATURA s103/s203, s300, s301 = 0, s302) in the language
// file and then writes the kind's preset words into the board one after another. The lot's
// calibration report starts anew with the lot: one an earlier run of the lot number left is set
// aside under a name of its own (RTlllss.001 ...), and the technician is told where it went.
// Ends with 0 when the lot state was saved and the seven words acknowledged; -1 after a failed
// save (nothing written into the board), a link failure or closing the window; -2 after "Uscita"
// or Esc. A chain that does not end leaves the lot started: the box says so and how to go on.
// The board's identity is read with its kind, and confirmed before the chain: another board gets
// nothing (-1). Leaving under the chain lets it end first; only a chain the board did not
// acknowledge whole leaves the lot's box.
#include <QFont>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CPresetChain.h"
#include "CWriteBatch.h"
#include "fs/FileSystem.h"

class CCycleInitDlg : public CLinkDialog {
  Q_OBJECT

 public:
  explicit CCycleInitDlg(QWidget* parent = nullptr);
  ~CCycleInitDlg() override;

  int BoardKind() const { return m_boardKind; }
  // The production cycle's record of its board: the identity read here starts it, and the chain
  // adds to it. Without one the dialog keeps its own.
  BoardCheck* m_cycleBoard = nullptr;

 protected:
  bool OnInitDialog() override;
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnCancel() override;
  void OnClose() override;
  // The preset words from the one on the wire to the chain's end (CWriteBatch::UnfinishedFrom).
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  void OnContinue();
  int ValidateInput();
  void LoadPresets();
  int SaveCycleState();
  bool StartLot();
  void ShowPresetsCut(const QString& before = QString());
  void WriteWord(uint8_t word);
  BoardCheck& Board() { return m_cycleBoard != nullptr ? *m_cycleBoard : m_ownBoard; }
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  QFont m_font;
  int m_boardKind = -1;
  int m_chainStep = -1;
  int m_cutStep = -1;  // the chain's word the link failed under: nothing more of the chain goes
  int m_lowerThreshold = -1;
  int m_upperThreshold = -1;
  int m_action = -1;
  int m_sensorType = -1;
  int m_outputType = -1;
  int m_lot = -1;
  int m_emergencyAction = -1;
  CPresetChain m_chain;
  CWriteBatch m_chainWords;  // the chain's words, for the confirmation and the board's record
  BoardCheck m_ownBoard;
  plat::WriteFault m_saveFault = plat::WriteFault::None;
};
