#pragma once
// Sends one memory read or write that the caller sets up and waits for the device's answer with a
// progress bar (dialog 165). Ends with 0 when the device answered, -1 when the link failed, -2
// after "Annulla", Esc or closing. The same object may run again with new settings. In a
// production cycle a write first confirms the board as the one the cycle started on: another
// board gets nothing, and the dialog ends with -1 (Sent() then tells that nothing went out). A
// read in a cycle counts only from the cycle's board too: the board is confirmed first, and
// another board's answer ends the dialog with -1 without a box of its own (OtherBoard() tells).
// Leaving under a write sent lets its answer come first.
#include <QFont>
#include <QString>
#include <cstdint>
#include <optional>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CWriteBatch.h"

class CSendCommandDlg : public CLinkDialog {
  Q_OBJECT

 public:
  explicit CSendCommandDlg(QWidget* parent = nullptr);
  ~CSendCommandDlg() override;

  int m_keepReply = 0;                   // 1: the caller takes the reply block (and frees it)
  unsigned char* m_keptReply = nullptr;  // the reply block when m_keepReply is 1
  int16_t m_value = -1;                  // write: the value; read: the word number
  int m_command = -1;                    // CMD_EE_READ or CMD_EE_WRITE
  uint8_t m_wordNumber = 255;            // the word a write stores
  QString m_message;                     // empty: the language file's text
  bool m_showLinkFailure = true;         // false: a link failure ends the dialog without a box
  BoardCheck* m_cycleBoard = nullptr;    // the production cycle's board, when a cycle runs
  const char* m_stepKey = "s39";         // the step a refusal names (a CONTROLLO_SCRITTURA key)
  // A read in a cycle after a write to the same word whose answer did not come: the cycle's board
  // may hold this value there as well as the one the cycle knows.
  std::optional<int16_t> m_mayHold;

  // The command went out in the last run (a write refused for another board, or whose
  // confirmation the link gave up on, did not).
  bool Sent() const { return m_sent; }
  // The last run found another board on the port than the cycle's (the command did not go out).
  bool OtherBoard() const { return m_otherBoard; }

 protected:
  bool OnInitDialog() override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  // A write sent and not answered yet.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  // Whether a reply answers the command this dialog sent (its header names the same word).
  bool IsAnswer(plat::WPARAM wParam, const ReplyFrame& frame) const;
  void Send();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  QFont m_font;
  int m_progressLow = 0;
  int m_progressHigh = 2;
  int m_progressPos = 0;
  bool m_sent = false;
  bool m_otherBoard = false;
  bool m_failed = false;  // the link gave up on the command sent
  // A write as the cycle's record takes it; for a read, the value the board may hold (m_mayHold).
  CWriteBatch m_write;
};
