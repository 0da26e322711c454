#include "CReportDlg.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

#include "CWriteBatch.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "ProductionIds.h"
#include "ProductionResources.h"
#include "ProductionSupport.h"
#include "fs/FileSystem.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/MemoryMap.h"

namespace {

constexpr const char* kSection = "REPORT_TARATURA";
constexpr const char* kLineEnd = "\r\n";  // report files keep DOS line ends

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace

CReportDlg::CReportDlg(QWidget* parent) : CLinkDialog(IDD_REPORT, parent) {
  SetWaysOut({.cancelButton = IDC_PROD_CANCEL, .cancelled = production::kClosed});
  RegisterProductionResources();
}

CReportDlg::~CReportDlg() = default;

std::string CReportDlg::ReportFileName(int lot, int sensorType) { return Format("RT%03d%02d.TXT", lot, sensorType); }

std::string CReportDlg::ReportShownName(int lot, int sensorType) {
  return std::string(kFolderName) + "/" + ReportFileName(lot, sensorType);
}

namespace {

// The start of a record's header line: the lot and serial number with their labels.
std::string RecordStart(int lot, int serial) {
  const std::string lotLabel = ReadLanguageText(kSection, "s3", "", 80);
  const std::string serialLabel = ReadLanguageText(kSection, "s4", "", 80);
  return Format("%s %03d   %s %03d   ", lotLabel.c_str(), lot, serialLabel.c_str(), serial);
}

}  // namespace

std::string CReportDlg::ReportPathOf(int lot, int sensorType) {
  const std::string current = plat::CurrentDirectory();
  if (current.empty()) return {};
  return plat::ResolveFileName(plat::ResolveFileName(current, kFolderName), ReportFileName(lot, sensorType));
}

bool CReportDlg::HasRecord(int lot, int sensorType, int serial) {
  const std::string path = ReportPathOf(lot, sensorType);
  std::string report;
  if (path.empty() || !plat::ReadWholeFile(path, report)) return false;
  return report.find(std::string(80, '-') + kLineEnd + RecordStart(lot, serial)) != std::string::npos;
}

bool CReportDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_command = -1;
  m_checking = false;
  m_word = 255;
  m_record.clear();
  m_reportPath.clear();
  SetWindowText(LanguageText(kSection, "s0", "", 255));
  SetDlgItemText(IDC_PROD_CANCEL, LanguageText(kSection, "s1", "", 255));
  SetDlgItemText(IDC_PROD_MESSAGE, m_message.isEmpty() ? LanguageText(kSection, "s2", "", 255) : m_message);
  m_font = production::DialogFont();
  SetDlgItemFont(IDC_PROD_MESSAGE, m_font);
  SetDlgItemFont(IDC_PROD_CANCEL, m_font);
  m_progressPos = m_progressLow;
  Progress(IDC_PROD_PROGRESS).SetRange(m_progressLow, m_progressHigh);
  Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos);
  m_separator = std::string(80, '-') + kLineEnd;
  m_words.fill(0);

  if (OpenReport() != 0) {
    End(production::kFailed);
    return true;
  }
  EnsureLibraryLink();
  m_command = CMD_EE_READ;
  m_word = 0;
  ReadNextWord();
  return true;
}

int CReportDlg::OpenReport() {
  const std::string current = plat::CurrentDirectory();
  if (current.empty()) {
    production::ShowError(this, "s25");
    return -1;
  }
  const std::string folder = plat::ResolveFileName(current, kFolderName);
  if (!plat::FileExists(folder) && !plat::CreateDirectories(folder)) {
    production::ShowError(this, "s26");
    return -1;
  }
  m_reportPath = plat::ResolveFileName(folder, ReportFileName(m_lotNumber, m_sensorType));
  // Nothing is written yet: the record goes into the file only once it is complete. Here the
  // folder, or the lot's file, is made sure to take it.
  bool usable = plat::IsDirectory(folder);
  if (usable && CReportWriter::NotARegularFile(m_reportPath)) {
    ShowNotARegularFile();
    return -1;
  }
  if (usable && plat::FileExists(m_reportPath)) {
    const int fd = ::open(m_reportPath.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    usable = fd >= 0;
    if (fd >= 0) ::close(fd);
  } else if (usable) {
    usable = ::access(folder.c_str(), W_OK) == 0;
  }
  if (!usable) {
    production::ShowError(this, "s27");
    return -1;
  }
  WriteHeader();
  return 0;
}

// A FIFO, a device or a folder has the report's name: nothing is written into it.
void CReportDlg::ShowNotARegularFile() {
  production::ShowError(this, "s240", {QString::fromStdString(ReportShownName(m_lotNumber, m_sensorType))});
}

void CReportDlg::WriteHeader() {
  const std::string sensorLabel = ReadLanguageText(kSection, "s5", "", 80);
  const std::string dateLabel = ReadLanguageText(kSection, "s6", "", 80);
  std::string sensorName;
  if (m_sensorType >= 0 && m_sensorType <= 2) {
    static const char* const kNameKeys[] = {"s8", "s9", "s10"};
    sensorName = ReadLanguageText(kSection, kNameKeys[m_sensorType], "", 12);
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  m_record += m_separator;
  m_record += RecordStart(m_lotNumber, m_serialNumber);
  m_record += Format("%s %s   %s %02d/%02d/%02d %02d:%02d:%02d", sensorLabel.c_str(), sensorName.c_str(), dateLabel.c_str(),
                     local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  m_record += kLineEnd;
  m_record += m_separator;
  m_record += kLineEnd;
}

void CReportDlg::ReadNextWord() {
  SendCommand(CMD_EE_READ, m_word);
}

void CReportDlg::WriteDumpLine(int first) {
  std::string line;
  for (int i = first; i < first + 8; ++i) line += Format("0x%04X ", m_words[i]);
  m_record += line + kLineEnd;
}

void CReportDlg::WriteDump() {
  for (int first = 0; first < 32; first += 8) WriteDumpLine(first);
  m_record += kLineEnd;
  const std::string label = ReadLanguageText(kSection, "s7", "", 256);
  m_record += Format("%s 0x%04X", label.c_str(), m_checksumValue);
  m_record += kLineEnd;
  m_record += kLineEnd;
}

void CReportDlg::OnLinkFailed() {
  // The record is in the file by the time word 36 is written. A write whose answer did not come
  // may still have reached the board: the board is asked what word 36 holds.
  if (m_command == CMD_EE_WRITE && !m_checking) {
    CheckChecksumWord();
    return;
  }
  if (m_checking) {
    EndUnconfirmed();
    return;
  }
  production::ShowError(this, "s13");
  End(production::kFailed);
}

void CReportDlg::CheckChecksumWord() {
  // The board that answers must be the one whose words are in the record: another board's word 36
  // says nothing of it. Every word but 36 as the dump read it, 36 as before or as the checksum.
  m_checking = true;
  m_checksumWrite.Clear();
  m_checksumWrite.AddCoded(EE_CHECKSUM_CAL, *CWriteBatch::RawCoded(m_checksumValue));
  ConfirmBoard(m_dumped, &m_checksumWrite);
}

void CReportDlg::OnBoardConfirmed() {
  if (!m_checking || Ended()) return;
  if (m_dumped.Answer(EE_CHECKSUM_CAL) == m_checksumValue) {
    Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos = m_progressHigh);
    End(production::kDone);
    return;
  }
  EndUnconfirmed();
}

void CReportDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (m_checking) EndUnconfirmed();
}

// The record stands; what is not known is whether the board holds its checksum.
void CReportDlg::EndUnconfirmed() {
  if (Ended()) return;
  production::ShowRefusal(this, "s24",
                          {QString::number(m_serialNumber), QString::asprintf("%04X", m_checksumValue),
                           LanguageText("DISPLAY_EEPROM", "s0", "", 255)});
  End(kRecordOnly);
}

void CReportDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  // While word 36 is read back, the confirmation takes the replies.
  if (m_checking) return;
  if (m_command == CMD_EE_READ && wParam == CMD_EE_READ && m_word <= EE_LAST_WORD) {
    m_words[m_word / 2] = frame.Raw();  // the word's 14-bit value
    Progress(IDC_PROD_PROGRESS).SetPos(++m_progressPos);
    m_word = static_cast<uint8_t>(m_word + 2);
    if (m_word <= EE_LAST_WORD) {
      ReadNextWord();
      return;
    }
    // The record is the numbered board's: the words just read must be what the cycle knows of it.
    if (m_cycleBoard != nullptr) {
      for (unsigned word = 0; word <= EE_LAST_WORD; word += 2) {
        const auto known = m_cycleBoard->Value(static_cast<uint8_t>(word));
        if (!known || *known == (m_words[word / 2] & EE_WORD_MASK)) continue;
        production::TellOtherBoardInCycle(this, "s59");
        End(production::kFailed);
        return;
      }
    }
    m_checksumValue = ChecksumCal(m_words, m_sensorType) & EE_WORD_MASK;
    m_dumped.Clear();
    for (unsigned word = 0; word <= EE_LAST_WORD; word += 2)
      m_dumped.Record(static_cast<uint8_t>(word), m_words[word / 2]);
    m_words[EE_CHECKSUM_CAL / 2] = m_checksumValue;
    WriteDump();
    // Every record is appended, whatever its serial number: other terminals may have put records
    // of this lot there before this one (the report was started anew with the lot).
    if (!m_writer->Append(m_reportPath, m_record)) {
      if (CReportWriter::NotARegularFile(m_reportPath)) ShowNotARegularFile();
      else production::ShowRefusal(this, "s9", QString::fromStdString(ReportShownName(m_lotNumber, m_sensorType)));
      End(production::kFailed);
      return;
    }
    m_command = CMD_EE_WRITE;
    m_word = EE_CHECKSUM_CAL;
    // The checksum is a 14-bit pattern, written as it stands (not as a signed value).
    SendCommand(CMD_EE_WRITE, *CWriteBatch::RawCoded(m_checksumValue), EE_CHECKSUM_CAL);
    return;
  }
  if (m_command == CMD_EE_WRITE && wParam == CMD_EE_WRITE) {
    Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos = m_progressHigh);
    End(production::kDone);
  }
}

void CReportDlg::OnCancel() {
  // Once the record is in the file, the checksum on its way into word 36 ends first: leaving then
  // leaves the word unconfirmed only when the board did not acknowledge it.
  if (m_command == CMD_EE_WRITE) {
    if (FinishWriteOnTheWire(Closing::ByUser) && !m_checking) {
      Progress(IDC_PROD_PROGRESS).SetPos(m_progressPos = m_progressHigh);
      End(production::kDone);
      return;
    }
    EndUnconfirmed();
    return;
  }
  End(production::kClosed);
}

std::optional<UnfinishedWrite> CReportDlg::WriteOnTheWire() const {
  if (m_command != CMD_EE_WRITE || Ended()) return std::nullopt;
  UnfinishedWrite write;
  write.toGo.push_back({EE_CHECKSUM_CAL, *CWriteBatch::RawCoded(m_checksumValue)});
  // While word 36 is read back after a write whose answer did not come, nothing is sent again.
  write.queued = m_checking ? 0 : 1;
  write.cut = m_checking;
  write.describe = [checksum = m_checksumValue](const std::vector<uint8_t>&) {
    return LanguageText("CONTROLLO_SCRITTURA", "s73", "", 255).arg(QString::asprintf("%04X", checksum));
  };
  // The dialog's own box tells the user what an unconfirmed word 36 means (EndUnconfirmed).
  write.tell = &production::TellUnfinishedAtProgramEnd;
  return write;
}

