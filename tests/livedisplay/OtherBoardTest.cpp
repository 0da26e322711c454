// A board changed on the port under the live display, in both programs. Nothing read from the
// first board reaches the second: the user is told what was not written and the window then
// shows the second board's own values. A poll that shows another board has it read before its
// serial number is shown. The same board after a cut and Retry ends as a clean write does, and so
// does a write asked for as the line fails, before it began. In a production step of the cycle
// another board ends the step. Built
// into the live display's tests of both programs; the earlier build's run names its suite apart.
#include <QString>
#include <QTimer>
#include <cmath>
#include <vector>

#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "OtherBoards.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "BoardCheck.h"
#include "profile/PrivateProfile.h"
#include "protocol/BoardCalibration.h"
#include "protocol/CommandCodes.h"

// The suites' names start with this, so that the two programs' runs name them apart.
#ifndef KELVAST_OTHER_BOARD_SUITE
#define KELVAST_OTHER_BOARD_SUITE LiveDisplay
#endif
#define KELVAST_CAT2(a, b) a##b
#define KELVAST_CAT(a, b) KELVAST_CAT2(a, b)
#define OTHER_BOARD(name) KELVAST_CAT(KELVAST_OTHER_BOARD_SUITE, name)
// INSTANTIATE_TEST_SUITE_P pastes its arguments as written; this hands them on expanded.
#define OTHER_BOARD_INSTANTIATE(prefix, suite, ...) INSTANTIATE_TEST_SUITE_P(prefix, suite, __VA_ARGS__)

namespace {

using other_boards::BoardA;
using other_boards::BoardB;
using other_boards::WithIdentityOf;

double Degrees(int family) { return family == FAMILY_RESISTIVE ? 21.5 : 250.0; }
const char* TypedMax(int family) { return family == FAMILY_RESISTIVE ? "90.0" : "400"; }

class OTHER_BOARD(OtherBoardTest) : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s225", "NOT ALL WRITTEN"}, {"s260", "NOT KEPT: %s"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s41", "GAIN", g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s43", "OTHER BOARD: %1", g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s57", "NOT THE CYCLE'S BOARD: %1", g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s35", "LIVE STEP", g_languageFile));
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s100", "30"}, {"s101", "140"}, {"s102", "0"}, {"s200", "100"}, {"s201", "450"}, {"s202", "0"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("TARATURA_VIS_TEMP", key, value, g_languageFile));
  }

  // The window shows the board of `memory`: its serial number, thresholds, action and lists.
  static bool Shows(CTempViewDlg& dlg, const MemoryImage& memory) {
    const BoardCalibration board = BoardCalibration::FromMemory(memory);
    auto shows = [&](int id, uint8_t word) {
      const std::optional<double> t = board.ThresholdCelsius(word);
      return t && std::abs(dlg.GetDlgItemText(id).toDouble() - *t) < 1e-9;
    };
    const uint16_t flags = memory[EE_FLAGS / 2];
    return Caption(dlg, IDC_TV_SERIAL) == QString::number(memory[EE_SERIAL / 2]) && shows(IDC_TV_MAX, EE_THRESHOLD_MAX) &&
           shows(IDC_TV_MIN, EE_THRESHOLD_MIN) && dlg.Combo(IDC_TV_ACTION).GetCurSel() == memory[EE_ACTION / 2] &&
           dlg.Combo(IDC_TV_EMERGENCY).GetCurSel() == flags >> 8 &&
           dlg.Combo(IDC_TV_HOLD).GetCurSel() == ((flags & 0x7F) == 1 ? 1 : 0);
  }
  static bool WriteButtonOn(CTempViewDlg& dlg) { return dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); }
  size_t WordsWritten(size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < Requests().Count(); ++i) n += Requests().FrameAt(i).at(0) > CMD_EE_READ;
    return n;
  }
  std::vector<QString> OtherBoardBoxes() const {
    std::vector<QString> texts;
    for (const plat::MessageBoxCall& b : m_boxes)
      if (b.text.startsWith("OTHER BOARD: ")) texts.push_back(b.text);
    return texts;
  }
};

// ---- another board gets nothing of the first ------------------------------------------------------

enum class Change {
  Silently,                // before the write: the polls show its serial number
  SilentlyKeepingIdentity,  // before the write, with the first board's type, lot and serial number
  WhileRetryAfterCut,      // the write was cut; the board changed while the Retry box was up
  WhileRetryAfterHangUp,   // the port hung up in the write; the board came back another one
};

struct ChangeCase {
  const char* name;
  int family;
  Change change;
  const char* told;  // the box's text, or nullptr when the polls may tell first (then it names MAX)
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class OTHER_BOARD(AnotherBoard) : public OTHER_BOARD(OtherBoardTest), public testing::WithParamInterface<ChangeCase> {};

TEST_P(OTHER_BOARD(AnotherBoard), GetsNothingOfTheFirstAndIsShownAfterTheUserIsTold) {
  const ChangeCase& c = GetParam();
  const MemoryImage a = BoardA(c.family);
  const MemoryImage b =
      c.change == Change::SilentlyKeepingIdentity ? WithIdentityOf(BoardB(c.family), a) : BoardB(c.family);
  sim::SimKelvastD* board = &StartKelvastD(c.family, Degrees(c.family));
  board->SetMemory(a);
  OpenLinkAsAtStartUp();
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
    if (c.change == Change::WhileRetryAfterHangUp)
      board = &StartKelvastD(c.family, Degrees(c.family));
    else
      Requests().Speak();
    board->SetMemory(b);
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Shows(dlg, a); }));
    dlg.SetDlgItemText(IDC_TV_MAX, TypedMax(c.family));
    const bool silently = c.change == Change::Silently || c.change == Change::SilentlyKeepingIdentity;
    if (silently)
      board->SetMemory(b);
    else
      Requests().SilenceFromWrite(1);  // the first word reaches the first board, then the line is cut
    const size_t from = Requests().Count();
    Click(dlg, IDC_TV_WRITE);
    if (c.change == Change::WhileRetryAfterHangUp) {
      ASSERT_TRUE(WaitFor([&] { return WordsWritten(from) >= 1; }));
      Port().Stop();
    }
    ASSERT_TRUE(WaitFor([&] { return !OtherBoardBoxes().empty() && Shows(dlg, b) && WriteButtonOn(dlg); }));
  });
  EXPECT_EQ(board->Memory(), b);
  const std::vector<QString> told = OtherBoardBoxes();
  ASSERT_EQ(told.size(), 1u);
  if (c.told != nullptr)
    EXPECT_EQ(told[0], c.told);
  else
    EXPECT_TRUE(told[0].startsWith("OTHER BOARD: MAX")) << told[0].toStdString();
  // A write cut on its way was told first.
  EXPECT_EQ(m_boxes.size(), c.change == Change::WhileRetryAfterCut || c.change == Change::WhileRetryAfterHangUp ? 2u : 1u);
}

constexpr const char* kResistiveTold = "OTHER BOARD: MAX, ACTION, Emergency, Hold";
constexpr const char* kThermocoupleTold = "OTHER BOARD: MAX, MIN, ACTION, GAIN, Emergency, Hold, SENSOR";

OTHER_BOARD_INSTANTIATE(
    Changes, OTHER_BOARD(AnotherBoard),
    testing::Values(ChangeCase{"ResistiveSilently", FAMILY_RESISTIVE, Change::Silently, nullptr},
                    ChangeCase{"ResistiveKeepingIdentity", FAMILY_RESISTIVE, Change::SilentlyKeepingIdentity, kResistiveTold},
                    ChangeCase{"ResistiveRetryAfterCut", FAMILY_RESISTIVE, Change::WhileRetryAfterCut, kResistiveTold},
                    ChangeCase{"ResistiveRetryAfterHangUp", FAMILY_RESISTIVE, Change::WhileRetryAfterHangUp, kResistiveTold},
                    ChangeCase{"TypeKSilently", FAMILY_TC_K, Change::Silently, nullptr},
                    ChangeCase{"TypeKKeepingIdentity", FAMILY_TC_K, Change::SilentlyKeepingIdentity, kThermocoupleTold},
                    ChangeCase{"TypeKRetryAfterCut", FAMILY_TC_K, Change::WhileRetryAfterCut, kThermocoupleTold},
                    ChangeCase{"TypeKRetryAfterHangUp", FAMILY_TC_K, Change::WhileRetryAfterHangUp, kThermocoupleTold}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---- the polls ------------------------------------------------------------------------------------

TEST_F(OTHER_BOARD(OtherBoardTest), APollThatShowsAnotherBoardHasItReadBeforeItsSerialIsShown) {
  for (const int family : {FAMILY_RESISTIVE, FAMILY_TC_K}) {
    SCOPED_TRACE(family);
    const MemoryImage a = BoardA(family), b = BoardB(family);
    sim::SimKelvastD& device = StartKelvastD(family, Degrees(family));
    device.SetMemory(a);
    OpenLinkAsAtStartUp();
    bool mixed = false;
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Shows(dlg, a); }));
      // Typed, not written.
      dlg.SetDlgItemText(IDC_TV_MAX, TypedMax(family));
      device.SetMemory(b);
      // The second board's serial number never stands beside the first board's settings.
      ASSERT_TRUE(WaitFor([&] {
        const bool shown = Shows(dlg, b);
        mixed = mixed || (Caption(dlg, IDC_TV_SERIAL) == QString::number(b[EE_SERIAL / 2]) && !shown);
        return shown;
      }));
    });
    EXPECT_FALSE(mixed);
    EXPECT_EQ(device.Memory(), b);
    EXPECT_TRUE(m_boxes.empty());
    g_serialLink.DisattivaComunicazione();
  }
}

// ---- the same board -------------------------------------------------------------------------------

struct SameCase {
  const char* name;
  int family;
  bool hangUp;   // the port hangs up in the write and the same board comes back on it
  int cutAfter;  // words the board takes before the cut
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class OTHER_BOARD(SameBoard) : public OTHER_BOARD(OtherBoardTest), public testing::WithParamInterface<SameCase> {};

TEST_P(OTHER_BOARD(SameBoard), AfterACutAndRetryEndsAsACleanWrite) {
  const SameCase& c = GetParam();
  MemoryImage a = BoardA(c.family);
  // A MIN between two of the whole degrees a thermocouple board shows: the write carries it over
  // as the count of the degree shown, so a cut after it leaves the board holding another MIN
  // than the one read.
  if (c.family != FAMILY_RESISTIVE) a[EE_THRESHOLD_MIN / 2] += 5;
  auto write = [&](sim::SimKelvastD*& board, bool cut) {
    board = &StartKelvastD(c.family, Degrees(c.family));
    board->SetMemory(a);
    OpenLinkAsAtStartUp();
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Shows(dlg, a); }));
      dlg.SetDlgItemText(IDC_TV_MAX, TypedMax(c.family));
      if (cut) Requests().SilenceFromWrite(c.cutAfter);
      const size_t from = Requests().Count();
      Click(dlg, IDC_TV_WRITE);
      if (cut && c.hangUp) {
        ASSERT_TRUE(WaitFor([&] { return WordsWritten(from) >= static_cast<size_t>(c.cutAfter); }));
        Port().Stop();
      }
      // Over when the read-back is in and the polling has asked again.
      ASSERT_TRUE(WaitFor([&] {
        const long flags = Requests().Find({static_cast<uint8_t>(CMD_EE_WRITE + EE_FLAGS)});
        return WriteButtonOn(dlg) && flags >= 0 && Requests().Find({CMD_READ_STATUS}, size_t(flags)) >= 0;
      }));
    });
    g_serialLink.DisattivaComunicazione();
  };
  sim::SimKelvastD* board = nullptr;
  write(board, false);
  const MemoryImage clean = board->Memory();
  ASSERT_TRUE(m_boxes.empty());
  if (c.family != FAMILY_RESISTIVE) {
    ASSERT_NE(clean[EE_THRESHOLD_MIN / 2], a[EE_THRESHOLD_MIN / 2]);
  }

  m_answer = [&](const plat::MessageBoxCall& call) {
    if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
    if (c.hangUp) {
      const MemoryImage held = board->Memory();
      board = &StartKelvastD(c.family, Degrees(c.family));
      board->SetMemory(held);
    } else {
      Requests().Speak();
    }
    return plat::IDRETRY;
  };
  write(board, true);
  EXPECT_EQ(board->Memory(), clean);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER\nNOT ALL WRITTEN");
}

OTHER_BOARD_INSTANTIATE(Cuts, OTHER_BOARD(SameBoard),
                         testing::Values(SameCase{"ResistiveLineCut", FAMILY_RESISTIVE, false, 1},
                                         SameCase{"ResistiveHangUp", FAMILY_RESISTIVE, true, 1},
                                         SameCase{"TypeKLineCut", FAMILY_TC_K, false, 2},
                                         SameCase{"TypeKHangUp", FAMILY_TC_K, true, 2}),
                         [](const testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// ---- a write asked for as the line fails ---------------------------------------------------------

enum class Asking {
  Typed,             // the user typed the thresholds and the other action
  Production,        // a production step: the lot's presets, as loaded
  ProductionInCycle,  // the same in the cycle, whose record of its board is the first board's
};

struct AskedCase {
  const char* name;
  int family;
  Asking asking;
  bool otherBoard;  // another board is on the port when Retry reads it
};

void PrintTo(const AskedCase& c, std::ostream* os) { *os << c.name; }

class OTHER_BOARD(AskedAsTheLineFails) : public OTHER_BOARD(OtherBoardTest),
                                         public testing::WithParamInterface<AskedCase> {
 protected:
  // The write asked for on board A: with `failing`, the line is cut as the button is pressed,
  // before the write begins, and the Retry box finds board `b` on the port. Returns the dialog's
  // result; `board` is the board on the port at the end.
  int Write(sim::SimKelvastD*& board, bool failing, const MemoryImage& b) {
    m_shownMax.clear();
    const AskedCase& c = GetParam();
    const MemoryImage a = BoardA(c.family);
    board = &StartKelvastD(c.family, Degrees(c.family));
    board->SetMemory(a);
    OpenLinkAsAtStartUp();
    m_answer = [&](const plat::MessageBoxCall& call) {
      if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
      Requests().Speak();
      board->SetMemory(b);
      return plat::IDRETRY;
    };
    // The cycle's record of its board: the first board's identity.
    BoardCheck cycleBoard;
    for (const uint8_t w : BoardCheck::kIdentityWords) cycleBoard.Record(w, a[w / 2]);
    CTempViewDlg dlg;
    if (c.asking != Asking::Typed) {
      dlg.m_productionMode = 1;
      dlg.m_boardKind = c.family == FAMILY_RESISTIVE ? 1 : 2;
      if (c.asking == Asking::ProductionInCycle) dlg.m_cycleBoard = &cycleBoard;
    }
    return RunDialog(dlg, [&] {
      const QString asked = c.family == FAMILY_RESISTIVE ? (c.asking == Asking::Typed ? "90.0" : "140") : (c.asking == Asking::Typed ? "400" : "450");
      if (c.asking == Asking::Typed) {
        ASSERT_TRUE(WaitFor([&] { return Shows(dlg, a); }));
        dlg.SetDlgItemText(IDC_TV_MAX, asked);
        dlg.Combo(IDC_TV_ACTION).SetCurSel(0);
      } else {
        ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == asked && WriteButtonOn(dlg); }));
      }
      auto press = [&] { Click(dlg, IDC_TV_WRITE); };
      if (failing)
        Requests().SilenceAtNextRequest([&] { QTimer::singleShot(0, &dlg, press); });
      else
        press();
      if (c.asking != Asking::Typed) {
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, 30000));
        return;
      }
      if (failing && c.otherBoard) {
        ASSERT_TRUE(WaitFor([&] { return !OtherBoardBoxes().empty() && Shows(dlg, b) && WriteButtonOn(dlg); }, 30000));
        return;
      }
      // Over when the write's read-back is in and the polling has asked again; the entries show
      // what was asked.
      ASSERT_TRUE(WaitFor([&] {
        const long flags = Requests().Find({static_cast<uint8_t>(CMD_EE_WRITE + EE_FLAGS)});
        return WriteButtonOn(dlg) && flags >= 0 && Requests().Find({CMD_READ_STATUS}, size_t(flags)) >= 0;
      }, 30000));
      // What the board holds after the write, as the window shows it.
      m_shownMax = dlg.GetDlgItemText(IDC_TV_MAX);
      EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 0);
    });
  }
  QString m_shownMax;
};

TEST_P(OTHER_BOARD(AskedAsTheLineFails), RetryWritesWhatWasAskedIntoTheSameBoardAndNothingIntoAnother) {
  const AskedCase& c = GetParam();
  const MemoryImage a = BoardA(c.family);
  sim::SimKelvastD* board = nullptr;
  const int cleanResult = Write(board, false, a);
  const MemoryImage clean = board->Memory();
  const QString cleanShown = m_shownMax;
  ASSERT_NE(clean, a);
  ASSERT_TRUE(m_boxes.empty());
  g_serialLink.DisattivaComunicazione();

  const MemoryImage b = c.otherBoard ? BoardB(c.family) : a;
  const int result = Write(board, true, b);
  std::vector<QString> texts;
  for (const plat::MessageBoxCall& box : m_boxes) texts.push_back(box.text);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "NO ANSWER");
  if (!c.otherBoard) {
    // The board holds what a clean write of the same input leaves; a production step ends as it does.
    EXPECT_EQ(board->Memory(), clean);
    EXPECT_EQ(m_shownMax, cleanShown);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(result, cleanResult);
    return;
  }
  EXPECT_EQ(board->Memory(), b);
  ASSERT_EQ(texts.size(), 2u);
  if (c.asking == Asking::ProductionInCycle) {
    EXPECT_EQ(texts[1], "NOT THE CYCLE'S BOARD: LIVE STEP");
    EXPECT_EQ(result, -1);
  } else {
    EXPECT_TRUE(texts[1].startsWith("OTHER BOARD: MAX, MIN, ACTION")) << texts[1].toStdString();
  }
}

OTHER_BOARD_INSTANTIATE(
    Asked, OTHER_BOARD(AskedAsTheLineFails),
    testing::Values(AskedCase{"ResistiveSameBoard", FAMILY_RESISTIVE, Asking::Typed, false},
                    AskedCase{"ResistiveOtherBoard", FAMILY_RESISTIVE, Asking::Typed, true},
                    AskedCase{"TypeKSameBoard", FAMILY_TC_K, Asking::Typed, false},
                    AskedCase{"TypeKOtherBoard", FAMILY_TC_K, Asking::Typed, true},
                    AskedCase{"ProductionSameBoard", FAMILY_RESISTIVE, Asking::Production, false},
                    AskedCase{"ProductionTypeKSameBoard", FAMILY_TC_K, Asking::Production, false},
                    AskedCase{"ProductionInCycleOtherBoard", FAMILY_RESISTIVE, Asking::ProductionInCycle, true}),
    [](const testing::TestParamInfo<AskedCase>& info) { return std::string(info.param.name); });

}  // namespace
