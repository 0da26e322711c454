// The lot state in the language file as several terminals in one program folder change it: lot
// starts and serial numbers taken by separate processes at once, a file the user may not write, a
// file kept under a link or another spelling, and a terminal killed between its serial number and
// its record.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <filesystem>
#include <set>

#include "CLotStateDlg.h"
#include "CProductionCycle.h"
#include "CReportDlg.h"
#include "CShowSettingsDlg.h"
#include "GatedWriters.h"
#include "LotStateFile.h"
#include "ProductionFixture.h"
#include "ProductionIds.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "process/ProcessTag.h"
#include "profile/PrivateProfile.h"

namespace {

constexpr char kSaverVar[] = "KELVAST_LOT_SAVER";
constexpr char kTakerVar[] = "KELVAST_SERIAL_TAKER";
constexpr char kKilledVar[] = "KELVAST_KILLED_TAKER";
constexpr int kSaves = 5;
constexpr int kTakes = 25;

// The processes of the tests below: this test program started again with one of the variables.
struct LotStateProcess {
  LotStateProcess() {
    if (const auto saver = WaitAtGate(kSaverVar)) {
      // A lot start of its own, several times over.
      LotStateFile state(saver->file);
      bool ok = true;
      for (int i = 0; i < kSaves; ++i) ok = state.StartLot("s103", saver->index % 2, 100 + saver->index, 0) && ok;
      _exit(ok ? 0 : 1);
    }
    if (const auto taker = WaitAtGate(kTakerVar)) {
      // Boards one after another: each takes its number, then its record settles it.
      LotStateFile state(taker->file);
      std::string numbers;
      for (int i = 0; i < kTakes; ++i) {
        LotStateFile::Serial serial;
        int counter = 0;
        if (state.TakeSerial(serial, counter) != LotStateFile::Take::Taken || !state.Settle({serial})) _exit(1);
        numbers += std::to_string(serial.number) + "\n";
      }
      _exit(plat::WriteFileAtomic(taker->file + ".taken" + std::to_string(taker->index), numbers) ? 0 : 2);
    }
    if (const auto killed = WaitAtGate(kKilledVar)) {
      // Killed between the counter and the record.
      LotStateFile::Serial serial;
      int counter = 0;
      LotStateFile(killed->file).TakeSerial(serial, counter);
      ::kill(::getpid(), SIGKILL);
    }
  }
} g_lotStateProcess;

class LotStateTest : public ProductionFixture {
 protected:
  // The folder's entries besides the language file and the gate: temporaries or copies left over.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Tarvion.", 0) == 0 && name.find(".new") != std::string::npos) names.push_back(name);
      if (name.rfind(".Tarvion.", 0) == 0) names.push_back(name);
    }
    return names;
  }
  // Every entry of every section of the shipped Italian file, but the lot state.
  static std::vector<std::string> TextsBesidesTheLot(const std::string& file) {
    std::vector<std::string> all;
    for (const std::string& section : plat::GetPrivateProfileSectionNames(file)) {
      for (const auto& [key, value] : plat::GetPrivateProfileSection(section.c_str(), file)) {
        const bool lot = section == "INIT_CICLO_TARATURA" &&
                         (key == "s103" || key == "s300" || key == "s301" || key == "s302");
        if (!lot) all.push_back(section + "/" + key + "=" + value);
      }
    }
    return all;
  }
};

// Four terminals start lots at the same moment, again and again: the language file keeps every
// text and preset, and holds one whole lot state of theirs.
TEST_F(LotStateTest, LotStartsOfSeveralProcessesAtOnceKeepEveryText) {
  const std::string file = PathOf("Tarvion.ITA");
  const std::string original = ReadFile("Tarvion.ITA");
  const std::vector<std::string> texts = TextsBesidesTheLot(file);
  ASSERT_GT(texts.size(), 250u);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteFile("Tarvion.ITA", original);
    ASSERT_NO_FATAL_FAILURE(RunGatedWriters(kSaverVar, file, PathOf("gate"), 4));
    EXPECT_EQ(TextsBesidesTheLot(file), texts);
    const int lot = std::stoi(Lot("s300"));
    EXPECT_TRUE(lot >= 100 && lot < 104) << lot;
    EXPECT_EQ(Lot("s103"), std::to_string((lot - 100) % 2));
    EXPECT_EQ(Lot("s301"), "0");
    EXPECT_EQ(Lot("s302"), "0");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

// Four terminals number boards at the same time: no number is given twice, none is skipped, and
// the counter ends at the last.
TEST_F(LotStateTest, SerialNumbersTakenByProcessesAtOnceAreNeverShared) {
  constexpr int kTakers = 4;
  SetLot("s301", "0");
  const std::string file = PathOf("Tarvion.ITA");
  ASSERT_NO_FATAL_FAILURE(RunGatedWriters(kTakerVar, file, PathOf("gate"), kTakers));
  std::multiset<int> numbers;
  for (int i = 0; i < kTakers; ++i) {
    for (const std::string& line : plat::SplitTextLines(ReadFile("Tarvion.ITA.taken" + std::to_string(i))))
      numbers.insert(std::stoi(line));
  }
  std::multiset<int> expected;
  for (int n = 1; n <= kTakers * kTakes; ++n) expected.insert(n);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(Lot("s301"), std::to_string(kTakers * kTakes));
  EXPECT_EQ(Lot("s303"), "<none>");
}

// The lot state goes through the file layer like every settings write: a read-only file is
// refused and left alone, a file keeps its mode and its link, and a name spelt in another case
// finds the file the reads find.
TEST_F(LotStateTest, LotStartGoesThroughTheFileLayer) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    mode_t mode;
    bool viaLink;
    const char* askedAs;
    bool saved;
  };
  const Case cases[] = {{"read-only", 0444, false, "Tarvion.ITA", false},
                        {"owner only", 0600, false, "Tarvion.ITA", true},
                        {"link", 0644, true, "Tarvion.ITA", true},
                        {"other case", 0644, false, "tarvion.ita", true}};
  const std::string original = ReadFile("Tarvion.ITA");
  QDir(QString::fromStdString(Folder())).mkpath("shared");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(PathOf("Tarvion.ITA"));
    WriteFile(c.viaLink ? "shared/Tarvion.ITA" : "Tarvion.ITA", original);
    const std::string real = PathOf(c.viaLink ? "shared/Tarvion.ITA" : "Tarvion.ITA");
    ::chmod(real.c_str(), c.mode);
    if (c.viaLink) fs::create_symlink(real, PathOf("Tarvion.ITA"));

    EXPECT_EQ(LotStateFile(PathOf(c.askedAs)).StartLot("s203", 1, 45, 1), c.saved);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, static_cast<fs::perms>(c.mode));
    EXPECT_EQ(fs::is_symlink(PathOf("Tarvion.ITA")), c.viaLink);
    EXPECT_FALSE(fs::exists(PathOf("tarvion.ita")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    const std::string now = ReadFile(c.viaLink ? "shared/Tarvion.ITA" : "Tarvion.ITA");
    if (!c.saved) {
      EXPECT_EQ(now, original);
      continue;
    }
    EXPECT_EQ(Lot("s203") + Lot("s300") + Lot("s301") + Lot("s302"), "14501");
    ::chmod(real.c_str(), 0644);
  }
}

// A terminal is killed after it gave a board number 5 and before the board's record. At the next
// cycle start the number is named with what to do, once; a number whose record did reach the
// report, and one another running terminal is still working on, are not.
TEST_F(LotStateTest, NumberLeftWithoutRecordByAKilledTerminalIsNamedAtTheNextCycle) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLot("s300", "7");
  SetLot("s301", "4");
  SetLot("s302", "0");
  SetLot("s103", "0");
  {
    CReportDlg report;  // number 3 got its record, but its terminal died before it could say so
    report.m_lotNumber = 7;
    report.m_serialNumber = 3;
    report.m_sensorType = 0;
    ASSERT_EQ(report.DoModal(), 0);
  }
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string running = "7/0/6/1@" + std::string(host);
  SetLot("s303", "7/0/3/2147483647@" + std::string(host) + " " + running);
  ASSERT_NO_FATAL_FAILURE(RunGatedWriters(kKilledVar, g_languageFile, PathOf("gate"), 1, SIGKILL));
  EXPECT_EQ(Lot("s301"), "5");

  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    ModalScript script;
    script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_NO); })
        .On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
          ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_STOP); }));
          Click(d, IDC_SHOW_STOP);
        });
    CProductionCycle production;
    production.Run();
    EXPECT_EQ(script.Done(), script.Steps());
  }
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text,
            "Questi numeri di serie sono stati dati a delle schede, ma il ciclo si è interrotto prima che la loro "
            "registrazione fosse scritta nel report di taratura: numero di serie 5 del lotto 7 (report "
            "DIR_REPORT_TARATURA/RT00700.TXT). Ognuna di queste schede ha il suo numero senza registrazione: "
            "trovarla e ripetere il ciclo con essa; riceverà un nuovo numero di serie e la sua registrazione.");
  EXPECT_EQ(Lot("s303"), running);
  EXPECT_EQ(Lot("s301"), "5");
}

}  // namespace
