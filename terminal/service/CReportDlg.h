#pragma once
// Writes a calibrated board's record into its lot's calibration report (dialog 166): reads the
// board's 32 memory words, computes the calibration checksum, appends the whole record (header,
// dump, checksum line) to DIR_REPORT_TARATURA/RTlllss.TXT under the current folder in one write,
// then writes the checksum into word 36 of the board. The record always goes at the end of the
// file: the lot's report was started anew when the lot was (CCycleInitDlg).
// Ends with 0 when the record was appended and the board holds word 36 (acknowledged, or, when
// its answer was lost, read back from the board the dump was read from); -1 when the report could
// not be prepared or appended or the link failed before; -2 after "Annulla", Esc or closing before
// the record was appended; kRecordOnly when the record is in the file but the board did not
// confirm word 36 (the dialog has said so). Leaving while word 36 is on its way lets its answer
// come first: a board that acknowledges it ends the dialog with 0.
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CReportWriter.h"
#include "CWriteBatch.h"

class CReportDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr const char* kFolderName = "DIR_REPORT_TARATURA";
  static constexpr int kRecordOnly = -3;

  explicit CReportDlg(QWidget* parent = nullptr);
  ~CReportDlg() override;

  int m_lotNumber = -1;
  int m_serialNumber = -1;
  int m_sensorType = -1;
  QString m_message;  // empty: the language file's text
  // Puts the finished record into the file; tests give one that fails.
  CReportWriter* m_writer = &CReportWriter::Default();
  // What the production cycle knows of the board it numbered: a board whose words differ from it
  // gets no record under this serial number and no word 36 (the dialog says so, and ends with -1).
  const BoardCheck* m_cycleBoard = nullptr;

  // The report's file name for a lot and sensor type ("RT%03d%02d.TXT").
  static std::string ReportFileName(int lot, int sensorType);
  // The folder and file name of that report, as the technician finds them under the current
  // folder ("DIR_REPORT_TARATURA/RT04501.TXT").
  static std::string ReportShownName(int lot, int sensorType);
  // The full path of that report under the current folder (empty when there is none).
  static std::string ReportPathOf(int lot, int sensorType);
  // Whether the report of the lot and sensor type holds the record of that serial number.
  static bool HasRecord(int lot, int sensorType, int serial);
  // The full path of the file the last run wrote (empty before).
  const std::string& ReportPath() const { return m_reportPath; }

 protected:
  bool OnInitDialog() override;
  void OnCancel() override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  // The checksum's write into word 36 until it is answered; cut while its read-back runs.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;

 private:
  int OpenReport();
  void ShowNotARegularFile();
  void WriteHeader();
  void ReadNextWord();
  void WriteDump();
  void WriteDumpLine(int first);
  void CheckChecksumWord();
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;
  void EndUnconfirmed();

  QFont m_font;
  int m_progressLow = 0;
  int m_progressHigh = 32;
  int m_progressPos = 0;
  int m_command = -1;
  uint16_t m_checksumValue = 0;
  uint8_t m_word = 255;
  std::string m_reportPath;
  std::string m_separator;
  std::string m_record;  // the record being prepared; appended whole once the dump is complete
  std::array<uint16_t, 32> m_words{};
  bool m_checking = false;  // reading word 36 back after its write went unanswered
  // The board as the dump read it, and the write of word 36: after a write whose answer did not
  // come, only that board's word 36 tells whether the checksum is in.
  BoardCheck m_dumped;
  CWriteBatch m_checksumWrite;
};
