#pragma once
// The memory display (template 158): dumps the 32 words of a Kelvast(D) one read at a time and
// checks the sum of the others against word 34, reads one word, writes one word (then reads it
// back and dumps again) and writes the checksum of the last dump into word 34. Addresses and
// values are typed in hexadecimal. Results: -2 Esci or Esc, -1 a link failure or the close box.
//
// The checksum of the last dump holds for the words dumped: before it goes into word 34 they are
// read again, and a board that holds others (another board on the port) gets nothing and is
// dumped. A word typed in goes out as typed: it carries nothing read, and its read-back and the
// dump that follows show the board at hand. Leaving under a write on its way lets its answer come
// first.
#include <QFont>
#include <QString>
#include <cstdint>
#include <vector>

#include "BoardCheck.h"
#include "CLinkDialog.h"

class CEepromDisplayDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 158;
  static constexpr int IDC_ADDRESS_LABEL = 1123;
  static constexpr int IDC_ADDRESS = 1124;
  static constexpr int IDC_CURRENT_LABEL = 1125;
  static constexpr int IDC_CURRENT = 1134;
  static constexpr int IDC_NEW_LABEL = 1127;
  static constexpr int IDC_NEW = 1128;
  static constexpr int IDC_WRITE = 1119;
  static constexpr int IDC_DUMP_TITLE = 1129;
  static constexpr int IDC_DUMP = 1133;
  static constexpr int IDC_CHECKSUM_LABEL = 1131;
  static constexpr int IDC_CHECKSUM = 1135;
  static constexpr int IDC_WRITE_CHECKSUM = 1121;
  static constexpr int IDC_EXIT = 1120;

  explicit CEepromDisplayDlg(QWidget* parent = nullptr);
  ~CEepromDisplayDlg() override;

  static void RegisterTemplate();

  bool IsDumping() const { return m_dumping != 0; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnCommand(int id, int code) override;
  void OnClick(int id) override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnDestroy() override;
  // The words written and not acknowledged yet, in the order they went.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  // Ends the run: nothing queued goes on.
  void Leave();
  void StartDump();
  void ReadWord();
  void WriteWord();
  void WriteChecksum();
  void OnDumpReply(const ReplyFrame& frame, uint16_t value);
  void FinishDump();
  void SendRead(int word);
  void SendWrite(int word, int value);
  // The address typed in edit 1124: true with a word number 0 to 62; an empty edit gives false
  // and leaves everything as it is; an address out of range empties the field and label 1134.
  bool TakeAddress();
  void SetLabel(int id, const QString& text);
  QString Label(int id) const;
  void SetEditing(bool enable);
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;

  int32_t m_result = -1;
  QFont m_editFont;
  int32_t m_dumping = 0;
  int32_t m_readBackThenDump = 0;
  int32_t m_dumpAfterChecksum = 0;
  int32_t m_address = 0;
  int32_t m_newValue = 0;
  int32_t m_writtenWord = 0;
  QString m_dumpText;
  uint16_t m_runningSum = 0;
  uint16_t m_storedChecksum = 0;
  // The words of the last dump the checksum is the sum of (all but word 34), and the checksum
  // waiting for them to be confirmed.
  BoardCheck m_dumped;
  int m_checksumToWrite = -1;
  // The writes sent and not acknowledged, in their order; cut by a link failure.
  std::vector<UnfinishedWrite::Word> m_unacknowledged;
  bool m_writesCut = false;
};
