// The calibration report: the record's exact layout, the file per lot and sensor type, records in
// the order they come, appends that fail, the checksum written back, and its check.
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>

#include "BoundedCall.h"
#include "CReadEepromDlg.h"
#include "CReportDlg.h"
#include "LinkGlobals.h"
#include "ProductionFixture.h"
#include "ProductionIds.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryChecksums.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimFaults.h"
#include "SwapOnWriteBoard.h"

namespace {

class ReportTest : public ProductionFixture {
 protected:
  int RunReport(int lot, int serial, int sensorType, CReportWriter* writer = nullptr) {
    CReportDlg report;
    if (writer != nullptr) report.m_writer = writer;
    report.m_lotNumber = lot;
    report.m_serialNumber = serial;
    report.m_sensorType = sensorType;
    return report.DoModal();
  }
  std::string Report(const std::string& name) const { return ReadFile("DIR_REPORT_TARATURA/" + name); }
};

TEST_F(ReportTest, RecordLayoutChecksumAndCheck) {
  AttachBoard(FAMILY_RESISTIVE);
  MemoryImage memory{};
  for (int w = 10; w <= 24; w += 2) memory[w / 2] = 0x3FFF;
  memory[EE_SENSOR_TYPE / 2] = 0;
  memory[EE_LOT / 2] = 1;
  memory[EE_SERIAL / 2] = 1;
  memory[EE_CHECKSUM_CAL / 2] = 0x1234;  // stale: the record shows the new sum
  memory[EE_FLAGS / 2] = 22;
  Board().SetMemory(memory);

  ASSERT_EQ(RunReport(1, 1, 0), 0);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Board().Word(EE_CHECKSUM_CAL), 0x3FFA);  // (8 x 16383 + 2) mod 16384

  const std::string dashes(80, '-');
  const std::string expected =
      dashes + "\r\n" +
      "Lotto: 001   Nr. serie: 001   Sensore: RTD Pt100   Data: DD/MM/YYYY hh:mm:ss\r\n" + dashes + "\r\n\r\n" +
      "0x0000 0x0000 0x0000 0x0000 0x0000 0x3FFF 0x3FFF 0x3FFF \r\n"
      "0x3FFF 0x3FFF 0x3FFF 0x3FFF 0x3FFF 0x0000 0x0000 0x0000 \r\n"
      "0x0000 0x0000 0x3FFA 0x0000 0x0000 0x0000 0x0000 0x0000 \r\n"
      "0x0000 0x0000 0x0016 0x0000 0x0000 0x0000 0x0001 0x0001 \r\n"
      "\r\n"
      "Checksum taratura: 0x3FFA\r\n"
      "\r\n";
  std::string actual = Report("RT00100.TXT");
  // The date and time of the record, then compared as the rest.
  const std::regex stamp(R"(Data: (\d\d)/(\d\d)/(\d{4}) (\d\d):(\d\d):(\d\d)\r\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(actual, m, stamp)) << actual;
  EXPECT_GE(std::stoi(m[3]), 2024);
  actual.replace(m.position(0), m.length(0), "Data: DD/MM/YYYY hh:mm:ss\r\n");
  EXPECT_EQ(actual, expected);

  CReadEepromDlg check;
  check.m_sensorType = 0;
  EXPECT_EQ(check.DoModal(), 0);
  Board().SetWord(EE_CHECKSUM_CAL, 5);
  EXPECT_EQ(check.DoModal(), CReadEepromDlg::kChecksumMismatch);
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Checksum di calibrazione (word 36) errato."}));
}

TEST_F(ReportTest, FileNamesAndTheFirstBoardOfALot) {
  AttachBoard(FAMILY_TC_J);
  struct Case {
    int lot, sensor;
    const char* name;
  };
  for (const Case& c : {Case{45, 1, "RT04501.TXT"}, Case{1234, 0, "RT123400.TXT"}, Case{7, 2, "RT00702.TXT"}}) {
    EXPECT_EQ(CReportDlg::ReportFileName(c.lot, c.sensor), c.name);
  }
  ASSERT_EQ(RunReport(1234, 3, 2), 0);
  EXPECT_NE(Report("RT123402.TXT").find("Lotto: 1234   Nr. serie: 003   Sensore: TC tipo J"), std::string::npos);

  // Records go at the end of the lot's file in the order they come, serial number 1 too: another
  // terminal's record may be there before it (the report starts anew with the lot, not here).
  const std::string earlier = Report("RT123402.TXT");
  ASSERT_EQ(RunReport(1234, 1, 2), 0);
  ASSERT_EQ(RunReport(1234, 2, 2), 0);
  const std::string lot = Report("RT123402.TXT");
  EXPECT_EQ(lot.compare(0, earlier.size(), earlier), 0);
  const size_t first = lot.find("Nr. serie: 001");
  EXPECT_LT(lot.find("Nr. serie: 003"), first);
  EXPECT_NE(first, std::string::npos);
  EXPECT_LT(first, lot.find("Nr. serie: 002"));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("DIR_REPORT_TARATURA/RT123402.001"))));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ReportTest, FailuresEndWithMinusOneAndLeaveNoPartialRecord) {
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  // The device stops answering half-way through the reads.
  sim::SimFaults faults;
  faults.disconnectAfter = 10;
  Port().SetFaults(faults);
  EXPECT_EQ(RunReport(5, 2, 0), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Il dispositivo non risponde. Controllare il collegamento."}));
  EXPECT_EQ(Report("RT00500.TXT"), "");

  // A file where the folder should be: no command is sent.
  AttachBoard(FAMILY_RESISTIVE);
  m_boxes.clear();
  ASSERT_TRUE(QFile::rename(QString::fromStdString(PathOf("DIR_REPORT_TARATURA")),
                            QString::fromStdString(PathOf("kept"))));
  WriteFile("DIR_REPORT_TARATURA", "x");
  const int requests = Port().Requests();
  EXPECT_EQ(RunReport(5, 3, 0), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Impossibile aprire il file di report."}));
  EXPECT_EQ(Port().Requests(), requests);
}

// A disk that fills up after 80 bytes of the record.
class FullDiskWriter : public CReportWriter {
 protected:
  ssize_t WriteSome(int fd, const char* data, size_t size) override {
    if (m_written >= 80) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t n = ::write(fd, data, std::min<size_t>(size, 80 - m_written));
    if (n > 0) m_written += static_cast<size_t>(n);
    return n;
  }

 private:
  size_t m_written = 0;
};

// Another terminal appends its record to the lot's file after this writer opened it and before
// this record goes in; then the disk fills up part-way through this record. This record goes out
// again, the other one stays whole.
class FullDiskAfterAnotherAppend : public CReportWriter {
 public:
  FullDiskAfterAnotherAppend(std::string path, std::string other) : m_path(std::move(path)), m_other(std::move(other)) {}
  bool otherAppended = false;

 protected:
  ssize_t WriteSome(int fd, const char* data, size_t size) override {
    if (m_calls++ > 0) {
      errno = ENOSPC;
      return -1;
    }
    // The other terminal: a process of its own that appends its record whole.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int other = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const bool whole = other >= 0 && ::write(other, m_other.data(), m_other.size()) == ssize_t(m_other.size());
      _exit(whole ? 0 : 1);
    }
    int status = 0;
    otherAppended = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ::write(fd, data, std::min<size_t>(size, 80));
  }

 private:
  std::string m_path, m_other;
  int m_calls = 0;
};

TEST_F(ReportTest, AppendThatFailsWhileAnotherTerminalAppendsLeavesItsRecordWhole) {
  const std::string earlier = "first record\r\n", other = std::string(300, 'o') + "\r\n";
  WriteFile("RT00500.TXT", earlier);
  FullDiskAfterAnotherAppend writer(PathOf("RT00500.TXT"), other);
  EXPECT_FALSE(writer.Append(PathOf("RT00500.TXT"), std::string(500, 'r') + "\r\n"));
  EXPECT_TRUE(writer.otherAppended);
  EXPECT_EQ(writer.Fault(), plat::WriteFault::NoRoom);
  EXPECT_EQ(ReadFile("RT00500.TXT"), earlier + other);
}

// No failure leaves the lot's file shorter than before or holding part of a record: not the
// device going away while the first board of a lot is read, not a full disk on an append.
TEST_F(ReportTest, FailedRecordLeavesTheFileAsItWas) {
  AttachBoard(FAMILY_RESISTIVE);
  ASSERT_EQ(RunReport(5, 2, 0), 0);
  const std::string earlier = Report("RT00500.TXT");
  ASSERT_FALSE(earlier.empty());

  ShortenLinkTimeouts();
  sim::SimFaults faults;
  faults.disconnectAfter = 10;
  Port().SetFaults(faults);
  EXPECT_EQ(RunReport(5, 1, 0), -1);
  EXPECT_EQ(Report("RT00500.TXT"), earlier);

  AttachBoard(FAMILY_RESISTIVE);
  m_boxes.clear();
  FullDiskWriter full;
  EXPECT_EQ(RunReport(5, 3, 0, &full), -1);
  EXPECT_EQ(Report("RT00500.TXT"), earlier);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text.toStdString(),
            "Impossibile scrivere la registrazione di taratura in DIR_REPORT_TARATURA/RT00500.TXT (il disco potrebbe "
            "essere pieno, o il file o la sua cartella di sola lettura); il file di report conserva il contenuto "
            "precedente. Liberare spazio o rendere il file scrivibile.");
}

// A FIFO has the report's name: opening it to write would wait for a reader, and the production
// cycle with it. It is refused at once, by the dialog before anything is asked of the board and by
// the writer should it come in the meantime; nothing is written and it stays as it was.
TEST_F(ReportTest, ReportThatIsAFifoIsRefusedAtOnceWithNothingWritten) {
  AttachBoard(FAMILY_RESISTIVE);
  const std::string fifo = PathOf("DIR_REPORT_TARATURA/RT00500.TXT");
  ::mkdir(PathOf("DIR_REPORT_TARATURA").c_str(), 0755);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto stillAFifo = [&] {
    struct stat st {};
    return ::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  };
  for (int serial : {3, 1}) {  // an append, and the first board of the lot starting the file anew
    SCOPED_TRACE(serial);
    m_boxes.clear();
    const int requests = Port().Requests();
    FifoWatchdog watchdog(fifo);
    EXPECT_EQ(RunReport(5, serial, 0), -1);
    EXPECT_FALSE(watchdog.fired());
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{
                              "Il report di taratura DIR_REPORT_TARATURA/RT00500.TXT non è un file normale (forse una "
                              "cartella, una pipe o un dispositivo), quindi la registrazione non vi può essere scritta; "
                              "non è stato scritto nulla. Rimuoverlo o rinominarlo: la registrazione successiva creerà "
                              "un nuovo file di report."}));
    EXPECT_EQ(Port().Requests(), requests);
  }
  // The writer refuses it as well; a lot started anew sets nothing aside, and moves it nowhere.
  CReportWriter writer;
  bool finished = false;
  EXPECT_FALSE(CallBounded(fifo, [&] { return writer.Append(fifo, "record\r\n"); }, finished));
  EXPECT_TRUE(finished);
  std::string kept = "?";
  EXPECT_TRUE(CallBounded(fifo, [&] { return writer.SetAside(fifo, kept); }, finished));
  EXPECT_TRUE(finished);
  EXPECT_EQ(kept, "");
  EXPECT_TRUE(stillAFifo());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(PathOf("DIR_REPORT_TARATURA/RT00500.001"))));
}

}  // namespace

namespace {

// The board takes the checksum but the answer is lost on the way back: word 36 is read back, the
// record stands, and nothing says it was not written. Leaving while the answer is awaited keeps
// the record and says what to do about word 36.
TEST_F(ReportTest, LostAnswerToTheChecksumIsSettledByReadingWord36Back) {
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  sim::SimFaults faults;
  faults.unansweredCommand = CMD_EE_WRITE + EE_CHECKSUM_CAL;
  Port().SetFaults(faults);
  EXPECT_EQ(RunReport(5, 2, 0), 0);
  EXPECT_EQ(BoxTexts(), std::vector<QString>{});
  const uint16_t checksum = ChecksumCal(Board().Memory(), 0) & EE_WORD_MASK;
  EXPECT_EQ(Board().Word(EE_CHECKSUM_CAL), checksum);
  EXPECT_NE(Report("RT00500.TXT").find("Nr. serie: 002"), std::string::npos);

  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  const int before = Port().Requests();
  ModalScript script;
  script.On<CReportDlg>([&](CReportDlg* d) {
    ASSERT_TRUE(WaitFor([&] { return Port().Requests() > before + 32; }));
    Click(d, IDC_PROD_CANCEL);
  });
  EXPECT_EQ(RunReport(5, 3, 0), CReportDlg::kRecordOnly);
  EXPECT_NE(Report("RT00500.TXT").find("Nr. serie: 003"), std::string::npos);
  ASSERT_EQ(m_boxes.size(), 1u);
  const QString sum = QString::asprintf("%04X", ChecksumCal(Board().Memory(), 0) & EE_WORD_MASK);
  EXPECT_EQ(m_boxes[0].text,
            "La registrazione del numero di serie 3 è nel report di taratura, ma la scheda non ha confermato il suo "
            "checksum nella word 36 (" + sum + " esadecimale). Ricollegare la scheda e scriverlo con «Display EEPROM»: "
            "indirizzo 24, nuovo valore " + sum + ". Non ripetere il ciclo con questa scheda: riceverebbe un secondo "
            "numero di serie e una seconda registrazione.");
}

// The board takes the checksum, but its answer is lost, and another board answers the read-back
// of word 36 with the very same value (a twin of the first, numbered otherwise): that tells
// nothing of the board whose record was written. The record stands, and the box says how to put
// the checksum into that board.
TEST_F(ReportTest, ReadBackOfWord36AnsweredByAnotherBoardConfirmsNothing) {
  const MemoryImage a = sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE);
  const uint16_t checksum = ChecksumCal(a, 0) & EE_WORD_MASK;
  MemoryImage b = a;
  b[EE_SERIAL / 2] = static_cast<uint16_t>(a[EE_SERIAL / 2] + 1);
  b[EE_CHECKSUM_CAL / 2] = checksum;
  auto board = std::make_shared<SwapOnWriteBoard>(FAMILY_RESISTIVE, EE_CHECKSUM_CAL, b);
  AttachBoard(board);
  ShortenLinkTimeouts();
  g_deviceLink.SetSendsPerCommand(1);  // the write goes out once: its one answer is lost
  EXPECT_EQ(RunReport(5, 2, 0), CReportDlg::kRecordOnly);
  ASSERT_TRUE(board->BoardA().has_value());
  EXPECT_EQ((*board->BoardA())[EE_CHECKSUM_CAL / 2], checksum);
  EXPECT_EQ(Board().Memory(), b);
  EXPECT_NE(Report("RT00500.TXT").find("Nr. serie: 002"), std::string::npos);
  const QString sum = QString::asprintf("%04X", checksum);
  EXPECT_EQ(BoxTexts(),
            std::vector<QString>{
                "La registrazione del numero di serie 2 è nel report di taratura, ma la scheda non ha confermato il "
                "suo checksum nella word 36 (" + sum + " esadecimale). Ricollegare la scheda e scriverlo con «Display "
                "EEPROM»: indirizzo 24, nuovo valore " + sum + ". Non ripetere il ciclo con questa scheda: "
                "riceverebbe un secondo numero di serie e una seconda registrazione."});
}

}  // namespace
