// The production cycle end to end against the simulated board: new lot, same lot, the counter
// across boards, and the ways a cycle stops.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <csignal>
#include <filesystem>
#include <regex>
#include <thread>

#include "CCalibrationDlg.h"
#include "CCycleInitDlg.h"
#include "CLabelControl.h"
#include "CLotStateDlg.h"
#include "CProductionCycle.h"
#include "CSerialNumberDlg.h"
#include "CReportDlg.h"
#include "CShowSettingsDlg.h"
#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "TempViewIds.h"
#include "CutBoard.h"
#include "LinkGlobals.h"
#include "LotStateFile.h"
#include "ProductionFixture.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "ProductionIds.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimFaults.h"
#include "SwapOnWriteBoard.h"

namespace {

// The cycle with the calibration and live-display steps replaced: each records the board's
// option word when it runs and returns the result the test sets.
class TestCycle : public CProductionCycle {
 public:
  explicit TestCycle(sim::SimKelvastD& board) : m_board(board) {}
  int calibrationResult = 0;
  int tcResult = 0;
  int viewResult = 0;
  bool realCalibration = false;  // the calibration dialog itself runs
  bool realView = false;         // the live display itself runs
  std::function<void()> onView;
  std::function<void()> onTc;
  std::vector<std::string> calls;
  std::vector<int> flagsSeen;

 protected:
  int RunCalibration(int step) override {
    calls.push_back("calibration " + std::to_string(step));
    flagsSeen.push_back(m_board.Word(EE_FLAGS));
    return realCalibration ? CProductionCycle::RunCalibration(step) : calibrationResult;
  }
  int RunTcCalibration() override {
    calls.push_back("tc");
    flagsSeen.push_back(m_board.Word(EE_FLAGS));
    if (onTc) onTc();
    return tcResult;
  }
  int RunLiveDisplay(int kind) override {
    calls.push_back("view " + std::to_string(kind));
    if (onView) onView();
    return realView ? CProductionCycle::RunLiveDisplay(kind) : viewResult;
  }

 private:
  sim::SimKelvastD& m_board;
};

class ProductionCycleTest : public ProductionFixture {
 protected:
  // The lot goes on: "No" at the lot question, then the preset display accepted once the board
  // has told its kind.
  static void GoOnWithTheLot(ModalScript& script) {
    script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_NO); })
        .On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
          ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT); }));
          Click(d, IDC_SHOW_ACCEPT);
        });
  }
  void SetLotState(const char* lot, const char* counter, const char* sensorType) const {
    SetLot("s300", lot);
    SetLot("s301", counter);
    SetLot("s302", sensorType);
  }
  std::string Report(const std::string& name) const { return ReadFile("DIR_REPORT_TARATURA/" + name); }
  bool ReportExists(const std::string& name) const { return QFile::exists(QString::fromStdString(PathOf("DIR_REPORT_TARATURA/" + name))); }
  static size_t Records(const std::string& report) {
    size_t n = 0;
    for (size_t at = report.find("Lotto:"); at != std::string::npos; at = report.find("Lotto:", at + 1)) ++n;
    return n;
  }
  // The files in the report folder, by name.
  std::vector<std::string> ReportFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(PathOf("DIR_REPORT_TARATURA")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A new lot: "Si" at the lot question, then the lot number typed and "Continua" once the board
  // has told its kind.
  static void StartNewLot(ModalScript& script, const char* lot) {
    script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_YES); });
    EnterNewLot(script, lot);
  }
  static void EnterNewLot(ModalScript& script, const char* lot) {
    script.On<CCycleInitDlg>([lot](CCycleInitDlg* d) {
      ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); }));
      SetText(d, IDC_INIT_LOT, lot);
      Click(d, IDC_INIT_CONTINUE);
    });
  }
  // Runs the second terminal of a test as a process of its own in this test's program folder,
  // and waits for it to end (its output in second-terminal.log there).
  void RunSecondTerminal(const char* test) const;
};

constexpr char kFirstTerminalVar[] = "KELVAST_FIRST_TERMINAL_FOLDER";

void ProductionCycleTest::RunSecondTerminal(const char* test) const {
  std::string folder = std::string(kFirstTerminalVar) + "=" + Folder();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(folder.data());
  env.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = std::string("--gtest_filter=ProductionCycleTest.") + test;
  char alsoDisabled[] = "--gtest_also_run_disabled_tests";
  char* argv[] = {self.data(), filter.data(), alsoDisabled, nullptr};
  const std::string log = PathOf("second-terminal.log");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  ASSERT_EQ(spawned, 0);
  // The first terminal's window waits meanwhile, as a slow line would make it wait.
  int status = 0;
  QElapsedTimer waited;
  waited.start();
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && waited.elapsed() < 120000)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_EQ(ended, pid) << "the second terminal did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile("second-terminal.log");
}

TEST_F(ProductionCycleTest, NewLotOnThermocoupleBoardWritesPresetsSerialAndReport) {
  AttachBoard(FAMILY_TC_K);
  SetLot("s200", "1");
  SetLot("s201", "300");
  SetLot("s202", "900");
  SetLot("s204", "0");
  SetLot("s301", "17");  // the counter of the lot before
  // Lot 45 ran before: its report is set aside when the lot starts anew, and the technician told.
  QDir(QString::fromStdString(Folder())).mkpath("DIR_REPORT_TARATURA");
  WriteFile("DIR_REPORT_TARATURA/RT04501.TXT", "earlier run\r\n");

  ModalScript script;
  script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_YES); })
      .On<CCycleInitDlg>([](CCycleInitDlg* d) {
        // "Continua" waits for the board's kind.
        ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); }));
        EXPECT_EQ(d->GetDlgItemText(IDC_INIT_KIND), "Termocoppia");
        SetText(d, IDC_INIT_LOT, "45");
        d->Combo(IDC_INIT_OUTPUT_COMBO).SetCurSel(1);
        Click(d, IDC_INIT_CONTINUE);
      })
      .On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
        ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT); }));
        EXPECT_EQ(d->GetDlgItemText(IDC_SHOW_MIN), "300");
        EXPECT_EQ(d->GetDlgItemText(IDC_SHOW_LOT), "45");
        EXPECT_EQ(d->GetDlgItemText(IDC_SHOW_OUTPUT), "PNP");
        Click(d, IDC_SHOW_ACCEPT);
      });
  TestCycle cycle(Board());
  const int requestsBefore = Port().Requests();
  cycle.Run();
  EXPECT_EQ(script.Done(), script.Steps());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text,
            "Il report di taratura DIR_REPORT_TARATURA/RT04501.TXT conteneva registrazioni di una lavorazione "
            "precedente del lotto 45: sono state conservate come DIR_REPORT_TARATURA/RT04501.001, e "
            "DIR_REPORT_TARATURA/RT04501.TXT riparte dalla prossima registrazione del lotto.");
  EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONINFORMATION);
  EXPECT_EQ(Report("RT04501.001"), "earlier run\r\n");

  // The preset chain, then word 52 around the thermocouple steps.
  const std::pair<uint8_t, uint16_t> expected[] = {{0, 300}, {2, 900}, {8, 1}, {58, 1}, {56, 1}, {60, 45}, {54, 0},
                                                   {52, 22}, {62, 1}};
  for (const auto& [word, value] : expected) EXPECT_EQ(Board().Word(word), value) << "word " << int(word);
  EXPECT_EQ(cycle.calls, (std::vector<std::string>{"tc", "calibration 2", "view 2"}));
  EXPECT_EQ(cycle.flagsSeen, (std::vector<int>{1, 1}));
  // identify + 7 preset words; the preset display only identifies (nothing finished since);
  // 2 option writes, the serial number, 32 reads and the checksum. Besides, the board's identity
  // read with its kind, and read again before each write with what the cycle wrote so far: the
  // identity before the preset, the identity and 5 preset words before the first option word, and
  // word 52 too before the second, then (the live display's words left aside) the identity's lot
  // and serial number and 2 preset words before the serial number.
  EXPECT_EQ(Port().Requests() - requestsBefore, 1 + 7 + 1 + 2 + 1 + 32 + 1 + 3 + 3 + 8 + 9 + 4);

  EXPECT_EQ(Lot("s203"), "1");
  EXPECT_EQ(Lot("s300"), "45");
  EXPECT_EQ(Lot("s301"), "1");
  EXPECT_EQ(Lot("s302"), "1");

  const std::string report = Report("RT04501.TXT");
  EXPECT_EQ(Records(report), 1u);
  EXPECT_NE(report.find("Lotto: 045   Nr. serie: 001   Sensore: TC tipo K   Data: "), std::string::npos) << report;
  // The calibration checksum over words 4 to 30, 60 and 62: the type K board's calibration words
  // (2000, 200, 12000, 2000, 3350, 250, 13851, 1200, 13200, 0, 0, 2, 15232), lot 45 and serial 1
  // sum to 63331, which is 14179 in 14 bits.
  EXPECT_EQ(Board().Word(EE_CHECKSUM_CAL), 14179);
}

TEST_F(ProductionCycleTest, SameLotOnResistiveBoardsAdvancesTheCounterAcrossRuns) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("7", "4", "0");
  SetLot("s103", "1");
  for (int board = 5; board <= 6; ++board) {
    ModalScript script;
    GoOnWithTheLot(script);
    TestCycle cycle(Board());
    cycle.Run();
    EXPECT_EQ(script.Done(), script.Steps());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(cycle.calls, (std::vector<std::string>{"calibration 1", "view 1"}));
    EXPECT_EQ(Board().Word(EE_SERIAL), board);
    EXPECT_EQ(Lot("s301"), std::to_string(board));
    // The counter was not 0: the preset went into the board again; the KTY defaults too.
    const std::pair<uint8_t, uint16_t> words[] = {{0, 4939}, {2, 8732}, {56, 1}, {60, 7}, {58, 0},
                                                  {22, 200}, {24, 1000}, {14, 1200}, {16, 3400}};
    for (const auto& [word, value] : words) EXPECT_EQ(Board().Word(word), value) << "word " << int(word);
    Board().SetWord(EE_THRESHOLD_MIN, 1);  // the next board starts different
  }
  const std::string report = Report("RT00700.TXT");
  EXPECT_EQ(Records(report), 2u);
  EXPECT_LT(report.find("Nr. serie: 005"), report.find("Nr. serie: 006"));
}

TEST_F(ProductionCycleTest, ChangedCounterContinuesTheLotAndKeepsTheTextAsTyped) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("3", "0", "0");
  ModalScript script;
  script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_SERIAL); })
      .On<CSerialNumberDlg>([this](CSerialNumberDlg* d) {
        EXPECT_EQ(d->GetDlgItemText(IDC_SN_EDIT), "0");
        // Refused: the dialog stays open with ERRORI s29 each time.
        for (const char* bad : {"", "0", "-3", "abc", "13999", "20000"}) {
          SetText(d, IDC_SN_EDIT, bad);
          Click(d, IDC_SN_OK);
        }
        EXPECT_EQ(m_boxes.size(), 6u);
        EXPECT_TRUE(d->isVisible());
        SetText(d, IDC_SN_EDIT, "12ab");
        Click(d, IDC_SN_OK);
      })
      .On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
        ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT); }));
        Click(d, IDC_SHOW_ACCEPT);
      });
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_EQ(script.Done(), script.Steps());
  ASSERT_EQ(m_boxes.size(), 6u);
  for (const auto& box : m_boxes) {
    EXPECT_EQ(box.text, "Il numero di serie deve essere un numero intero da 1 a 13998 (la scheda successiva riceve "
                        "questo numero più 1). Digitarlo di nuovo.");
    EXPECT_EQ(box.style, plat::MB_OK | plat::MB_ICONHAND);
  }
  EXPECT_EQ(Board().Word(EE_SERIAL), 13);
  EXPECT_EQ(Lot("s301"), "13");
}

TEST_F(ProductionCycleTest, FailedCalibrationStepWritesNoSerialNumberAndNoReport) {
  AttachBoard(FAMILY_TC_J);
  SetLotState("9", "2", "1");
  const uint16_t serialBefore = Board().Word(EE_SERIAL);
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.calibrationResult = -2;
  cycle.Run();
  // The box names the step that stopped and what to do.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith(
      "Il ciclo di taratura si è fermato al passo: calibrazione dell'ingresso di misura. La scheda non ha ancora né "
      "numero di serie né registrazione."))
      << m_boxes[0].text.toStdString();
  EXPECT_TRUE(m_boxes[0].text.endsWith("(il lotto continua: rispondere «No» alla domanda sul lotto)."));
  EXPECT_EQ(cycle.calls, (std::vector<std::string>{"tc", "calibration 2"}));
  EXPECT_EQ(Board().Word(EE_FLAGS), 1);  // the step in between failed: word 52 stays 1
  EXPECT_EQ(Board().Word(EE_SERIAL), serialBefore);
  EXPECT_EQ(Lot("s301"), "2");
  EXPECT_FALSE(ReportExists("RT00901.TXT"));
}

// The serial number's write goes unanswered, and the board is asked what word 62 holds. A board
// that took the number but whose answer was lost keeps it, and its record follows. A board that
// answers with another number did not take it: the number goes back. A board fallen silent after
// taking it may hold it: the number stays taken, so the next board gets the one after it, never
// the same. A board fallen silent before the number went out (it did not answer the check that it
// is the cycle's board) cannot hold it: the number goes back.
TEST_F(ProductionCycleTest, UnansweredSerialNumberIsSettledByReadingItBack) {
  struct Case {
    const char* what;
    sim::SimFaults faults;
    bool boardKeepsNoSerial;
    bool silentOnceNumbered;  // the board takes the number, then answers nothing more
    std::vector<QString> boxes;
    int serial;  // word 62 afterwards
    const char* counter;
    size_t records;
  };
  sim::SimFaults silent, lost;
  silent.silent = true;
  lost.unansweredCommand = CMD_EE_WRITE + EE_SERIAL;
  const QString notKept = "Il ciclo di taratura si è fermato al passo: scrittura del numero di serie (word 62). La "
                          "scheda non ha ancora né numero di serie né registrazione. Eliminare la causa, poi ripetere "
                          "il ciclo per questa scheda (il lotto continua: rispondere «No» alla domanda sul lotto).";
  const QString mayHold = "La scheda non ha risposto dopo l'invio del numero di serie 3: potrebbe averlo memorizzato. "
                          "Il numero 3 resta preso e non sarà dato a nessun'altra scheda. Tenere da parte questa "
                          "scheda, ricollegarla e ripetere il ciclo con essa (il lotto continua: rispondere «No» alla "
                          "domanda sul lotto): riceverà un nuovo numero di serie e la sua registrazione.";
  const Case cases[] = {
      {"answer lost", lost, false, false, {}, 3, "3", 1},
      {"answer lost, number not kept", lost, true, false, {notKept}, 0, "2", 0},
      {"silent before the number went out", silent, false, false, {notKept}, 0, "2", 0},
      {"silent once numbered", lost, false, true, {mayHold}, 3, "3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto board = std::make_shared<CutBoard>(FAMILY_RESISTIVE);
    AttachBoard(board);
    ShortenLinkTimeouts();
    SetLotState("9", "2", "0");
    QFile::remove(QString::fromStdString(PathOf("DIR_REPORT_TARATURA/RT00900.TXT")));
    Board().SetWord(EE_SERIAL, 0);
    if (c.boardKeepsNoSerial) Board().IgnoreWrites({EE_SERIAL});
    m_boxes.clear();
    ModalScript script;
    GoOnWithTheLot(script);
    TestCycle cycle(Board());
    cycle.onView = [this, &c, board] {
      Port().SetFaults(c.faults);
      if (c.silentOnceNumbered) board->CutAfterWrites(1);  // the serial number is the next write
    };
    cycle.Run();
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(Board().Word(EE_SERIAL), c.serial);
    EXPECT_EQ(Lot("s301"), c.counter);
    EXPECT_EQ(Lot("s303"), "<none>");
    EXPECT_EQ(Records(Report("RT00900.TXT")), c.records);
  }

  // Another board put on after the silent one gets the next number and its record.
  AttachBoard(FAMILY_RESISTIVE);
  m_boxes.clear();
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text.toStdString());
  EXPECT_EQ(Board().Word(EE_SERIAL), 4);
  EXPECT_EQ(Lot("s301"), "4");
  const std::string report = Report("RT00900.TXT");
  EXPECT_EQ(Records(report), 1u);
  EXPECT_NE(report.find("Nr. serie: 004"), std::string::npos);
}

// Board A of lot 71 takes serial number 1, but its answer is lost, and board B (lot 33, serial
// number 5) answers the read-back of word 62: B says nothing of A, which may hold the number. The
// number stays taken, the box names it, its lot and what to do, and B gets nothing; the next
// board of the lot gets number 2, never a second 1.
TEST_F(ProductionCycleTest, ReadBackAnsweredByAnotherBoardLeavesTheSerialNumberTaken) {
  MemoryImage boardB = sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE);
  boardB[EE_LOT / 2] = 33;
  boardB[EE_SERIAL / 2] = 5;
  auto boardA = std::make_shared<SwapOnWriteBoard>(FAMILY_RESISTIVE, EE_SERIAL, boardB);
  AttachBoard(boardA);
  ShortenLinkTimeouts();
  g_deviceLink.SetSendsPerCommand(1);  // the write goes out once: its one answer is lost
  SetLotState("71", "0", "0");
  {
    ModalScript script;
    GoOnWithTheLot(script);
    TestCycle cycle(Board());
    cycle.Run();
    EXPECT_EQ(script.Done(), script.Steps());
  }
  ASSERT_TRUE(boardA->BoardA().has_value());
  EXPECT_EQ((*boardA->BoardA())[EE_LOT / 2], 71);
  EXPECT_EQ((*boardA->BoardA())[EE_SERIAL / 2], 1);
  EXPECT_EQ(Board().Memory(), boardB);
  EXPECT_EQ(BoxTexts(),
            std::vector<QString>{
                "Dopo l'invio del numero di serie 1 del lotto 71 ha risposto un'altra scheda: non è quella con cui è "
                "iniziato questo ciclo di taratura, e la scheda a cui è stato inviato il numero potrebbe averlo "
                "memorizzato. Il numero 1 resta preso e non sarà dato a nessun'altra scheda; nella scheda ora "
                "collegata non è stato scritto niente. Ritrovare la scheda del lotto 71 che era collegata all'invio "
                "del numero, tenerla da parte, ricollegarla e ripetere il ciclo con essa (il lotto continua: "
                "rispondere «No» alla domanda sul lotto): riceverà un nuovo numero di serie e la sua registrazione."});
  EXPECT_EQ(Lot("s301"), "1");
  EXPECT_EQ(Lot("s303"), "<none>");
  EXPECT_FALSE(ReportExists("RT07100.TXT"));

  // Board C of the lot gets the next number and its record.
  AttachBoard(FAMILY_RESISTIVE);
  m_boxes.clear();
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text.toStdString());
  EXPECT_EQ(Board().Word(EE_SERIAL), 2);
  EXPECT_EQ(Lot("s301"), "2");
  const std::string report = Report("RT07100.TXT");
  EXPECT_EQ(Records(report), 1u);
  EXPECT_NE(report.find("Lotto: 071   Nr. serie: 002"), std::string::npos) << report;
}

// The line hangs up after both points of the calibration step were captured, and the same board
// is plugged back: Retry reads the board again, which drops the points (the technician is told),
// and the step starts its captures again. Captured anew, the points are written, and the cycle
// ends with the board numbered and recorded.
TEST_F(ProductionCycleTest, CalibrationStepCapturedAgainAfterAHangUpAndRetryEndsTheCycle) {
  using D = CCalibrationDlg;
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  SetLotState("9", "2", "0");
  plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    if (call.style != (plat::MB_RETRYCANCEL | plat::MB_ICONHAND)) return plat::IDOK;
    PutBack();
    return plat::IDRETRY;
  });
  auto caption = [](D* d, int id) {
    CLabelControl c;
    c.Attach(d->GetControl(id));
    return c.GetCaption();
  };
  auto enabled = [](D* d, int id) {
    CLabelControl c;
    c.Attach(d->GetControl(id));
    return c.GetEnabled();
  };
  auto click = [](D* d, int id) { qobject_cast<QPushButton*>(d->GetControl(id)->Widget())->click(); };
  // Takes the count of the temperature set, once the dialog reads it and offers the capture.
  auto take = [&](D* d, int memo, double degrees) {
    const QString earlier = caption(d, D::IDC_CURRENT);
    Board().SetTemperature(degrees);
    if (!WaitFor([&] { return enabled(d, memo) && !caption(d, D::IDC_CURRENT).isEmpty() &&
                              caption(d, D::IDC_CURRENT) != earlier; })) {
      return false;
    }
    click(d, memo);
    return true;
  };
  int low = 0, high = 0;
  ModalScript script;
  GoOnWithTheLot(script);
  script.On<D>([&](D* d) {
    // The step is given up where it cannot go on, so that the cycle ends all the same.
    auto fail = [d](const char* why) {
      ADD_FAILURE() << why;
      d->close();
    };
    if (!take(d, D::IDC_MEMO_LOW, 20.0) || !take(d, D::IDC_MEMO_HIGH, 150.0)) return fail("first captures");
    PullOut();
    if (!WaitFor([&] { return m_boxes.size() == 2; }, 20000)) return fail("no word after the Retry");
    // Back at the start of the sequence, at the presets: the low point first.
    if (!WaitFor([&] { return enabled(d, D::IDC_MEMO_LOW); })) return fail("MEMO LOW stays disabled");
    EXPECT_FALSE(enabled(d, D::IDC_MEMO_HIGH));
    EXPECT_FALSE(enabled(d, D::IDC_CALIBRATE));
    EXPECT_EQ(d->GetDlgItemText(D::IDC_DEGREES_HIGH), "212");
    if (!take(d, D::IDC_MEMO_LOW, 30.0) || !take(d, D::IDC_MEMO_HIGH, 120.0)) return fail("captures again");
    low = caption(d, D::IDC_LOW_COUNT).toInt();
    high = caption(d, D::IDC_HIGH_COUNT).toInt();
    click(d, D::IDC_CALIBRATE);
    if (!WaitFor([&] { return enabled(d, D::IDC_CORRECT) && !caption(d, D::IDC_INTERNAL).isEmpty(); }))
      return fail("points not written");
    d->SetDlgItemText(D::IDC_REFERENCE, caption(d, D::IDC_INTERNAL));
    click(d, D::IDC_CORRECT);
  });
  TestCycle cycle(Board());
  cycle.realCalibration = true;
  cycle.Run();
  EXPECT_EQ(script.Done(), script.Steps());
  EXPECT_EQ(cycle.calls, (std::vector<std::string>{"calibration 1", "view 1"}));
  EXPECT_EQ(BoxTexts(),
            (std::vector<QString>{"Il dispositivo non risponde. Controllare il collegamento.",
                                  "Dopo l'interruzione del collegamento la scheda è stata letta di nuovo: i punti "
                                  "acquisiti prima sono stati scartati, e i conteggi mostrati sono quelli memorizzati "
                                  "nella scheda. Acquisire di nuovo i punti con MEMO LOW e MEMO HIGH, poi premere "
                                  "CALIBRA."}));
  // The points captured after the Retry are the board's.
  EXPECT_EQ(Board().Word(EE_CAL_10), low);
  EXPECT_EQ(Board().Word(EE_CAL_12), high);
  EXPECT_LT(low, high);
  EXPECT_EQ(Board().Word(EE_SERIAL), 3);
  EXPECT_EQ(Lot("s301"), "3");
  const std::string report = Report("RT00900.TXT");
  EXPECT_EQ(Records(report), 1u);
  EXPECT_NE(report.find("Lotto: 009   Nr. serie: 003"), std::string::npos) << report;
}

// A board put on the port in place of the cycle's board gets nothing more of the cycle: the next
// step that writes finds another board, writes nothing into it, says so, and the cycle stops; the
// serial number meant for the first board goes back, and no record is written.
TEST_F(ProductionCycleTest, BoardSwappedMidCycleGetsNothingOfTheCycle) {
  struct Case {
    const char* what;
    int family;
    const char* sensorType;  // the lot's
    bool duringView;         // else during the thermocouple calibration
    const char* step;        // the step that finds the other board (the key of its name)
  };
  const Case cases[] = {
      {"thermocouple board changed during its calibration", FAMILY_TC_K, "1", false, "s34"},
      {"resistive board changed during the live display", FAMILY_RESISTIVE, "0", true, "s39"},
  };
  auto text = [](const char* section, const char* key) {
    return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 1000, g_languageFile));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttachBoard(c.family);
    SetLotState("9", "2", c.sensorType);
    m_boxes.clear();
    // An unnumbered board of the same family from another lot, with its own calibration.
    MemoryImage other = sim::SimKelvastD::DefaultMemory(c.family);
    other[EE_LOT / 2] = 31;
    other[EE_SERIAL / 2] = 0;
    other[EE_CAL_12 / 2] = static_cast<uint16_t>(other[EE_CAL_12 / 2] + 50);
    ModalScript script;
    GoOnWithTheLot(script);
    TestCycle cycle(Board());
    (c.duringView ? cycle.onView : cycle.onTc) = [&] { Board().SetMemory(other); };
    cycle.Run();
    EXPECT_EQ(Board().Memory(), other);
    const QString step = text("CONTROLLO_SCRITTURA", c.step);
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{
                              production::WithArgs(text("CONTROLLO_SCRITTURA", "s57"), {step}),
                              production::WithArgs(text("ERRORI", "s24"), {step, text("SCELTA_LOTTO", "s2")})}));
    EXPECT_EQ(Lot("s301"), "2");
    EXPECT_EQ(Lot("s303"), "<none>");
    EXPECT_FALSE(ReportExists(c.family == FAMILY_RESISTIVE ? "RT00900.TXT" : "RT00901.TXT"));
  }
}

// The cycle's live display on its board: board B of another lot, calibrated, is put on the port
// in place of the cycle's board while the display shows the lot's presets. The step ends with the
// cycle's other-board box, B gets nothing of the lot's presets (not even when the technician presses
// the write button at once), and the cycle stops there without a serial number.
TEST_F(ProductionCycleTest, AnotherBoardInTheCyclesLiveDisplayGetsNothingAndTheCycleStops) {
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  SetLotState("71", "0", "0");
  MemoryImage other = sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE);
  other[EE_LOT / 2] = 33;
  other[EE_SERIAL / 2] = 5;
  other[EE_CAL_12 / 2] = static_cast<uint16_t>(other[EE_CAL_12 / 2] + 50);
  ModalScript script;
  GoOnWithTheLot(script);
  script.On<CTempViewDlg>([&](CTempViewDlg* d) {
    // The presets are shown and the write button waits for the technician.
    if (!WaitFor([&] { return d->GetControl(IDC_TV_WRITE)->Widget()->isEnabled() && !d->GetDlgItemText(IDC_TV_MAX).isEmpty() &&
                              !d->GetControl(IDC_TV_EXIT)->Widget()->isEnabled(); }))
      return ADD_FAILURE() << "the presets were not shown";
    const QPointer<CTempViewDlg> view(d);
    Board().SetMemory(other);
    // The technician writes again as soon as the window lets him.
    WaitFor([&] { return view.isNull() || !view->isVisible() || !m_boxes.empty(); });
    if (!view.isNull() && view->isVisible() && view->GetControl(IDC_TV_WRITE)->Widget()->isEnabled())
      qobject_cast<QPushButton*>(view->GetControl(IDC_TV_WRITE)->Widget())->click();
    WaitFor([&] { return view.isNull() || !view->isVisible(); }, 20000);
  });
  // The connection-time question was answered for good on this machine.
  const int startMessage = theApp.m_startMessage;
  theApp.m_startMessage = 1;
  TestCycle cycle(Board());
  cycle.realView = true;
  cycle.Run();
  theApp.m_startMessage = startMessage;
  EXPECT_EQ(script.Done(), script.Steps());
  EXPECT_EQ(Board().Memory(), other);
  auto text = [](const char* section, const char* key) {
    return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 1000, g_languageFile));
  };
  const QString step = text("CONTROLLO_SCRITTURA", "s35");
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{
                            production::WithArgs(text("CONTROLLO_SCRITTURA", "s57"), {step}),
                            production::WithArgs(text("ERRORI", "s24"), {step, text("SCELTA_LOTTO", "s2")})}));
  EXPECT_EQ(Lot("s301"), "0");
  EXPECT_FALSE(ReportExists("RT07100.TXT"));
}

// A board in the cycle of lot 77 while another terminal starts lot 78 (of its kind, or of the
// other kind): the board holds lot 77's presets, so it gets no number of lot 78 and no record in
// lot 78's report; the box says so and how to go on. Run again as it says, it joins lot 78.
TEST_F(ProductionCycleTest, LotStartedElsewhereMidCycleNumbersNoBoardOfTheEarlierLot) {
  struct Case {
    const char* what;
    int newSensorType;
  };
  const Case cases[] = {{"lot 78 of the same kind", 0}, {"lot 78 of thermocouple boards", 1}};
  auto text = [](const char* section, const char* key) {
    return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 1000, g_languageFile));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AttachBoard(FAMILY_RESISTIVE);
    SetLotState("77", "5", "0");
    m_boxes.clear();
    const uint16_t serialBefore = Board().Word(EE_SERIAL);
    {
      ModalScript script;
      GoOnWithTheLot(script);
      TestCycle cycle(Board());
      cycle.onView = [&] {
        ASSERT_TRUE(LotStateFile(g_languageFile).StartLot(c.newSensorType == 0 ? "s103" : "s203", 1, 78,
                                                          c.newSensorType));
      };
      cycle.Run();
      EXPECT_EQ(script.Done(), script.Steps());
    }
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{production::WithArgs(text("CONTROLLO_SCRITTURA", "s67"),
                                                                     {"78", "77", text("SCELTA_LOTTO", "s2")})}));
    EXPECT_EQ(Board().Word(EE_SERIAL), serialBefore);
    EXPECT_EQ(Board().Word(EE_LOT), 77);
    EXPECT_EQ(Lot("s300"), "78");
    EXPECT_EQ(Lot("s301"), "0");
    EXPECT_EQ(Lot("s303"), "<none>");
    EXPECT_FALSE(ReportExists("RT07800.TXT"));
    EXPECT_FALSE(ReportExists("RT07801.TXT"));
    EXPECT_FALSE(ReportExists("RT07700.TXT"));
  }
  // Run again as the box says (the lot of its kind goes on): the board joins lot 78.
  m_boxes.clear();
  SetLotState("78", "0", "0");
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text.toStdString());
  EXPECT_EQ(Board().Word(EE_LOT), 78);
  EXPECT_EQ(Board().Word(EE_SERIAL), 1);
  EXPECT_NE(Report("RT07800.TXT").find("Lotto: 078   Nr. serie: 001"), std::string::npos);
}

TEST_F(ProductionCycleTest, ReportThatCannotBeWrittenIsReportedAfterTheCounterAdvanced) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("9", "2", "0");
  WriteFile("DIR_REPORT_TARATURA", "not a folder");
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.Run();
  // The board keeps its number; the second box says so and how to redo it.
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].text, "Impossibile aprire il file di report.");
  EXPECT_TRUE(m_boxes[1].text.startsWith("La registrazione del numero di serie 3 non è stata scritta nel report di "
                                         "taratura, ma la scheda ha già questo numero."))
      << m_boxes[1].text.toStdString();
  EXPECT_EQ(Board().Word(EE_SERIAL), 3);
  EXPECT_EQ(Lot("s301"), "3");
  // Told now, the number is not named again at the next cycle.
  EXPECT_EQ(Lot("s303"), "<none>");
}

// The disk is full when the board's serial number is to be taken: the number cannot be saved, so
// none goes into the board, and the box says so and what to do.
TEST_F(ProductionCycleTest, FullDiskAtTheCounterSaveWritesNothingIntoTheBoard) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("9", "2", "0");
  const uint16_t serialBefore = Board().Word(EE_SERIAL);
  const std::string fileBefore = ReadFile("Tarvion.ITA");
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  // No file may grow past 1 KB from the end of the calibration on: the language file cannot be
  // written again.
  struct rlimit normal {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &normal), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  int requestsAtView = -1;
  cycle.onView = [&] {
    requestsAtView = Port().Requests();
    struct rlimit full = normal;
    full.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &full);
  };
  cycle.Run();
  setrlimit(RLIMIT_FSIZE, &normal);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(Port().Requests(), requestsAtView);
  EXPECT_EQ(Board().Word(EE_SERIAL), serialBefore);
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{
                            "Impossibile salvare il numero di serie 3 nello stato del lotto (Tarvion.ITA): il disco "
                            "potrebbe essere pieno o il file di sola lettura. Nella scheda non è stato scritto nulla. "
                            "Liberare spazio o rendere il file scrivibile, poi ripetere il ciclo per questa scheda."}));
  EXPECT_EQ(ReadFile("Tarvion.ITA"), fileBefore);
  EXPECT_FALSE(ReportExists("RT00900.TXT"));
}

// The first board of lot 46 failed its calibration, so the counter is still 0; the next board
// at hand has never been written in this lot and gets the whole preset when the lot goes on.
TEST_F(ProductionCycleTest, ReplacementBoardAfterAFailedFirstBoardGetsThePreset) {
  AttachBoard(FAMILY_RESISTIVE);
  Board().SetWord(EE_LOT, 12);
  Board().SetWord(EE_OUTPUT_TYPE, 0);
  Board().SetWord(EE_EMERGENCY_ACTION, 0);
  const std::pair<const char*, const char*> lot[] = {{"s100", "1"}, {"s101", "300"}, {"s102", "900"}, {"s103", "1"},
                                                      {"s104", "1"},  {"s300", "46"},  {"s301", "0"},   {"s302", "0"}};
  for (const auto& [key, value] : lot) SetLot(key, value);
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.calibrationResult = -2;  // this board fails too: only the preset matters here
  cycle.Run();
  const std::pair<uint8_t, uint16_t> expected[] = {{0, 300}, {2, 900}, {8, 1}, {58, 0}, {56, 1}, {60, 46}, {54, 1}};
  for (const auto& [word, value] : expected) EXPECT_EQ(Board().Word(word), value) << "word " << int(word);
}

// Two technicians in one program folder: the first starts lot 78 and its board gets serial number
// 1, but its record takes long to come (a slow line); meanwhile the second goes on with the lot,
// and its board, serial number 2, has its record first. Both records are in the lot's report, in
// the order they came, and no other file is made.
TEST_F(ProductionCycleTest, TwoTerminalsInOneFolderKeepEveryRecordInTheLotsReport) {
  AttachBoard(FAMILY_RESISTIVE);
  ModalScript script;
  StartNewLot(script, "78");
  script
      .On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
        ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT); }));
        Click(d, IDC_SHOW_ACCEPT);
      })
      .On<CReportDlg>([this](CReportDlg*) { RunSecondTerminal("DISABLED_SecondTerminalGoesOnWithTheLot"); });
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_EQ(script.Done(), script.Steps());
  EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text.toStdString());
  EXPECT_EQ(Board().Word(EE_SERIAL), 1);
  const std::string report = Report("RT07800.TXT");
  EXPECT_EQ(Records(report), 2u);
  EXPECT_LT(report.find("Lotto: 078   Nr. serie: 002"), report.find("Lotto: 078   Nr. serie: 001"));
  EXPECT_NE(report.find("Lotto: 078   Nr. serie: 001"), std::string::npos);
  EXPECT_EQ(ReportFiles(), std::vector<std::string>{"RT07800.TXT"});
  EXPECT_EQ(Lot("s301"), "2");
  EXPECT_EQ(Lot("s303"), "<none>");
}

// The second terminal of the test above, run by it as a process of its own in its program folder,
// with a board of its own: the lot goes on.
TEST_F(ProductionCycleTest, DISABLED_SecondTerminalGoesOnWithTheLot) {
  const char* folder = std::getenv(kFirstTerminalVar);
  ASSERT_NE(folder, nullptr) << "run by TwoTerminalsInOneFolderKeepEveryRecordInTheLotsReport";
  AttachBoard(FAMILY_RESISTIVE);
  ASSERT_TRUE(plat::SetCurrentDirectory(folder));
  g_programDir = folder;
  g_configFile = plat::JoinPath(folder, "ZYL.INI");
  g_languageFile = plat::JoinPath(folder, "Tarvion.ITA");
  ModalScript script;
  GoOnWithTheLot(script);
  TestCycle cycle(Board());
  cycle.Run();
  EXPECT_EQ(script.Done(), script.Steps());
  EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text.toStdString());
  EXPECT_EQ(Board().Word(EE_SERIAL), 2);
}

// A new lot that cannot be saved (a read-only language file, a read-only program folder) or whose
// earlier report cannot be set aside writes nothing into the board: the lot state, the board and
// the earlier report stay as they were, and the box names what refused. A lot that is saved but
// whose presets are cut off is started: the box says how to go on with it.
TEST_F(ProductionCycleTest, RefusedNewLotWritesNothingIntoTheBoard) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("77", "5", "0");
  QDir(QString::fromStdString(Folder())).mkpath("DIR_REPORT_TARATURA");
  WriteFile("DIR_REPORT_TARATURA/RT07800.TXT", "earlier run\r\n");
  const MemoryImage board = Board().Memory();
  const std::string file = ReadFile("Tarvion.ITA");
  struct Case {
    const char* what;
    const char* readOnly;  // made read-only for the case
    QString box;
  };
  const Case cases[] = {
      {"read-only language file", "Tarvion.ITA",
       "Impossibile salvare lo stato del lotto in Tarvion.ITA: il disco potrebbe essere pieno o il file di sola "
       "lettura. Liberare spazio o rendere il file scrivibile, poi riprovare."},
      {"read-only program folder", ".",
       "Impossibile salvare lo stato del lotto in Tarvion.ITA: la sua cartella " + QString::fromStdString(Folder()) +
           " è di sola lettura, e il file si salva riscrivendolo in quella cartella. Rendere la cartella scrivibile, "
           "poi riprovare."},
      {"read-only report folder", "DIR_REPORT_TARATURA",
       "Il lotto 78 non può ricominciare: il suo report di taratura DIR_REPORT_TARATURA/RT07800.TXT, lasciato da una "
       "lavorazione precedente del lotto, non ha potuto essere conservato con un altro nome nella sua cartella " +
           QString::fromStdString(PathOf("DIR_REPORT_TARATURA")) +
           " (la cartella potrebbe essere di sola lettura, o il disco pieno). Nella scheda non è stato scritto nulla e "
           "lo stato del lotto è invariato. Rendere la cartella scrivibile o liberare spazio, poi avviare di nuovo il "
           "lotto."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_boxes.clear();
    const std::string readOnly = PathOf(c.readOnly);
    struct stat st {};
    ASSERT_EQ(::stat(readOnly.c_str(), &st), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), st.st_mode & 0555), 0);
    ModalScript script;
    StartNewLot(script, "78");
    WhenModal<CShowSettingsDlg> goneOn([](CShowSettingsDlg* d) { d->close(); });  // the cycle must not go on
    TestCycle cycle(Board());
    cycle.Run();
    ::chmod(readOnly.c_str(), st.st_mode & 07777);
    EXPECT_EQ(script.Done(), script.Steps());
    EXPECT_FALSE(goneOn.Done());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{c.box});
    EXPECT_TRUE(cycle.calls.empty());
    EXPECT_EQ(Board().Memory(), board);
    EXPECT_EQ(ReadFile("Tarvion.ITA"), file);
    EXPECT_EQ(ReportFiles(), std::vector<std::string>{"RT07800.TXT"});
    EXPECT_EQ(Report("RT07800.TXT"), "earlier run\r\n");
  }

  // Saved, then the board stops answering part-way through the presets.
  ShortenLinkTimeouts();
  m_boxes.clear();
  sim::SimFaults faults;
  // The board's kind with its identity (3 words), the identity again before the presets, and
  // three preset words.
  faults.disconnectAfter = 1 + 3 + 3 + 3;
  Port().SetFaults(faults);
  ModalScript script;
  StartNewLot(script, "78");
  TestCycle cycle(Board());
  cycle.Run();
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_TRUE(m_boxes[0].text.contains("DIR_REPORT_TARATURA/RT07800.001")) << m_boxes[0].text.toStdString();
  EXPECT_EQ(m_boxes[1].text,
            "Il dispositivo non risponde. Controllare il collegamento.\nIl lotto 78 è stato avviato, ma i suoi valori "
            "preimpostati non sono arrivati tutti alla scheda: la scheda può contenerne solo una parte. Ripetere il ciclo "
            "con questa scheda, rispondendo «No» alla domanda sul lotto: il lotto continua e la scheda riceve tutti i "
            "valori preimpostati.");
  EXPECT_TRUE(cycle.calls.empty());
  EXPECT_EQ(Lot("s300") + "/" + Lot("s301") + "/" + Lot("s302"), "78/0/0");
  EXPECT_EQ(ReportFiles(), std::vector<std::string>{"RT07800.001"});
}

// Ways out before anything is written: "Uscita" after "Si", Esc at the lot question, and a board
// of another kind than the lot's.
TEST_F(ProductionCycleTest, LeavingEarlyOrAWrongBoardWritesNothing) {
  AttachBoard(FAMILY_RESISTIVE);
  SetLotState("5", "8", "1");
  const MemoryImage before = Board().Memory();
  const std::string fileBefore = ReadFile("Tarvion.ITA");
  {
    ModalScript script;
    script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_YES); })
        .On<CCycleInitDlg>([](CCycleInitDlg* d) {
          ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); }));
          SetText(d, IDC_INIT_LOT, "45");
          Click(d, IDC_INIT_EXIT);
        });
    TestCycle cycle(Board());
    cycle.Run();
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_TRUE(m_boxes.empty());
  }
  {
    ModalScript script;
    script.On<CLotStateDlg>([](CLotStateDlg* d) { d->close(); });
    TestCycle cycle(Board());
    cycle.Run();
    EXPECT_TRUE(cycle.calls.empty());
  }
  {
    // The lot is of thermocouple boards (s302 = 1); this one is resistive.
    ModalScript script;
    script.On<CLotStateDlg>([](CLotStateDlg* d) { Click(d, IDC_LOT_NO); });
    TestCycle cycle(Board());
    cycle.Run();
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Il tipo di scheda non corrisponde a quello del lotto."}));
    EXPECT_TRUE(cycle.calls.empty());
  }
  EXPECT_EQ(Board().Memory(), before);
  EXPECT_EQ(ReadFile("Tarvion.ITA"), fileBefore);
}

}  // namespace
