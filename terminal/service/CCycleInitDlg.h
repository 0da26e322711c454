#pragma once
// Starts a new lot (dialog 160): identifies the board kind, takes the lot number and the output
// type, writes the kind's preset words into the board one after another and saves the lot state
// (INIT_CICLO_TARATURA s103/s203, s300, s301 = 0, s302) in the language file.
// Ends with 0 when the seven words were acknowledged and the lot state saved; -1 after a link
// failure, a failed save or closing the window; -2 after "Uscita" or Esc.
#include <QFont>

#include "CLinkDialog.h"
#include "CPresetChain.h"

class CCycleInitDlg : public CLinkDialog {
  Q_OBJECT

 public:
  explicit CCycleInitDlg(QWidget* parent = nullptr);
  ~CCycleInitDlg() override;

  int BoardKind() const { return m_boardKind; }

 protected:
  bool OnInitDialog() override;
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;

 private:
  void OnContinue();
  int ValidateInput();
  void LoadPresets();
  int SaveCycleState();
  void WriteWord(uint8_t word);

  QFont m_font;
  int m_boardKind = -1;
  int m_chainStep = -1;
  int m_lowerThreshold = -1;
  int m_upperThreshold = -1;
  int m_action = -1;
  int m_sensorType = -1;
  int m_outputType = -1;
  int m_lot = -1;
  int m_emergencyAction = -1;
  CPresetChain m_chain;
};
