// The live display closed while its write is on the wire, in both programs: the program's own end
// (its main frame's closing, which the session's end runs) and the user's ways out. The batch goes
// on to its end first, word by word as it would have gone, so the board ends as a clean write of
// the same input leaves it. A line that does not answer ends the wait at its first failed
// exchange, and what was not written is named: on standard error when the program ends, in a box
// when the user closed the window. A write cut earlier, whose Retry box is up, writes nothing more.
// Built into the live display's tests of both programs; the earlier build's run names its suite
// apart.
#include <QString>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>

#include "CMainFrame.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "OtherBoards.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/CommandCodes.h"

#ifndef KELVAST_OTHER_BOARD_SUITE
#define KELVAST_OTHER_BOARD_SUITE LiveDisplay
#endif
#define KELVAST_CAT2(a, b) a##b
#define KELVAST_CAT(a, b) KELVAST_CAT2(a, b)
#define CLOSING(name) KELVAST_CAT(KELVAST_OTHER_BOARD_SUITE, name)
#define CLOSING_INSTANTIATE(prefix, suite, ...) INSTANTIATE_TEST_SUITE_P(prefix, suite, __VA_ARGS__)

namespace {

using other_boards::BoardA;

// Who ends the window as the board takes a word of the write.
enum class Closer {
  ProgramEnd,  // the program's closing: its main frame's, as the session's end runs it
  ExitButton,
  Escape,
  CloseBox,
};

double Degrees(int family) { return family == FAMILY_RESISTIVE ? 21.5 : 250.0; }

class CLOSING(ClosingMidWrite) : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"S9", "CHECK"}, {"s9", "CHECK"}, {"s225", "NOT ALL WRITTEN"}, {"s260", "NOT KEPT: %s"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s41", "GAIN"}, {"s80", "WINDOW CLOSED: %1"}, {"s81", "PROGRAM ENDED: %1"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", key, text, g_languageFile));
  }

  // The words a write of MAX, MIN and the other action sends, in their order.
  static int WordsOfWrite(int family) { return family == FAMILY_RESISTIVE ? 4 : 6; }

  // Opens the live display on board A of `family`, types new thresholds and the other action and
  // writes. `atWrite` (when set) runs on the user-interface thread as the board takes that word of
  // the write; `closer` then ends the window or the program. Without it the write runs to its end
  // and its read-back. Returns the board's memory afterwards.
  MemoryImage Write(int family, std::optional<int> atWrite, Closer closer, int silenceFrom = -1) {
    sim::SimKelvastD& board = StartKelvastD(family, Degrees(family));
    board.SetMemory(BoardA(family));
    OpenLinkAsAtStartUp();
    CTempViewDlg dlg;
    CMainFrame frame;
    bool closed = false;
    auto close = [&] {
      switch (closer) {
        case Closer::ProgramEnd: frame.EndSession(); break;
        case Closer::ExitButton: Click(dlg, IDC_TV_EXIT); break;
        case Closer::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
        case Closer::CloseBox: dlg.close(); break;
      }
      closed = true;
    };
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return ReadWhole(dlg); }));
      dlg.SetDlgItemText(IDC_TV_MAX, family == FAMILY_RESISTIVE ? "90.0" : "400");
      dlg.SetDlgItemText(IDC_TV_MIN, family == FAMILY_RESISTIVE ? "10.0" : "100");
      dlg.Combo(IDC_TV_ACTION).SetCurSel(0);
      if (silenceFrom >= 0) Requests().SilenceFromWrite(silenceFrom);
      if (atWrite) {
        Requests().AtWrite(*atWrite, [&] {
          m_wordTaken = std::chrono::steady_clock::now();
          QTimer::singleShot(0, &dlg, close);
        });
      }
      const size_t from = Requests().Count();
      Click(dlg, IDC_TV_WRITE);
      if (atWrite) {
        ASSERT_TRUE(WaitFor([&] { return closed; }, 30000));
        m_closedAfter = std::chrono::steady_clock::now();
        return;
      }
      // Over when the read-back is in and the polling has asked again.
      ASSERT_TRUE(WaitFor([&] {
        const long flags = Requests().Find({static_cast<uint8_t>(CMD_EE_WRITE + EE_FLAGS)}, from);
        return WriteButtonOn(dlg) && flags >= 0 && Requests().Find({CMD_READ_STATUS}, size_t(flags)) >= 0;
      }));
    });
    g_serialLink.DisattivaComunicazione();
    return board.Memory();
  }

  // The board has been read whole: the polls show its serial number.
  static bool ReadWhole(CTempViewDlg& dlg) {
    return Caption(dlg, IDC_TV_SERIAL) == QString::number(BoardA(FAMILY_RESISTIVE)[EE_SERIAL / 2]) &&
           WriteButtonOn(dlg);
  }
  static bool WriteButtonOn(CTempViewDlg& dlg) { return dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); }

  std::chrono::steady_clock::time_point m_wordTaken, m_closedAfter;
};

// ---- the batch ends whole ---------------------------------------------------------------------------

struct WholeCase {
  const char* name;
  int family;
  Closer closer;
};

void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class CLOSING(EndsWhole) : public CLOSING(ClosingMidWrite), public testing::WithParamInterface<WholeCase> {};

TEST_P(CLOSING(EndsWhole), AtEveryWordTheBoardEndsAsACleanWriteLeavesIt) {
  const WholeCase& c = GetParam();
  const MemoryImage clean = Write(c.family, std::nullopt, c.closer);
  ASSERT_NE(clean, BoardA(c.family));
  ASSERT_TRUE(m_boxes.empty());
  for (int n = 0; n < WordsOfWrite(c.family); ++n) {
    SCOPED_TRACE(n);
    testing::internal::CaptureStderr();
    const MemoryImage held = Write(c.family, n, c.closer);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(held, clean);
    EXPECT_EQ(told, "");
    EXPECT_TRUE(m_boxes.empty());
  }
}

CLOSING_INSTANTIATE(
    Closers, CLOSING(EndsWhole),
    testing::Values(WholeCase{"ResistiveProgramEnd", FAMILY_RESISTIVE, Closer::ProgramEnd},
                    WholeCase{"TypeKProgramEnd", FAMILY_TC_K, Closer::ProgramEnd},
                    WholeCase{"ResistiveExitButton", FAMILY_RESISTIVE, Closer::ExitButton},
                    WholeCase{"TypeKEscape", FAMILY_TC_K, Closer::Escape},
                    WholeCase{"TypeKCloseBox", FAMILY_TC_K, Closer::CloseBox}),
    [](const testing::TestParamInfo<WholeCase>& info) { return std::string(info.param.name); });

// ---- a line that does not answer --------------------------------------------------------------------

TEST_F(CLOSING(ClosingMidWrite), ADeadLineEndsTheWaitAtItsFirstFailedExchangeAndWhatWasNotWrittenIsNamed) {
  // Four sends of 600 ms make an exchange's time-out.
  const auto exchange = std::chrono::milliseconds(4 * kSendTimeoutMs);
  for (const Closer closer : {Closer::ProgramEnd, Closer::ExitButton}) {
    SCOPED_TRACE(static_cast<int>(closer));
    m_boxes.clear();
    testing::internal::CaptureStderr();
    // The line goes dead as the board takes MIN (word 0), the second word.
    const MemoryImage held = Write(FAMILY_RESISTIVE, 1, closer, 1);
    const std::string told = testing::internal::GetCapturedStderr();
    // MAX went out and was taken; nothing after it.
    MemoryImage expected = BoardA(FAMILY_RESISTIVE);
    expected[EE_THRESHOLD_MAX / 2] = held[EE_THRESHOLD_MAX / 2];
    EXPECT_NE(held[EE_THRESHOLD_MAX / 2], BoardA(FAMILY_RESISTIVE)[EE_THRESHOLD_MAX / 2]);
    EXPECT_EQ(held, expected);
    // Within the exchange's time-out, not a wait for ever.
    EXPECT_LT(m_closedAfter - m_wordTaken, exchange + std::chrono::seconds(3));
    if (closer == Closer::ProgramEnd) {
      EXPECT_EQ(told, "Tarvion: LIVE: PROGRAM ENDED: MIN, ACTION, Emergency, Hold (words 0, 8, 52)\n");
      EXPECT_TRUE(m_boxes.empty());
    } else {
      EXPECT_EQ(told, "");
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, "WINDOW CLOSED: MIN, ACTION, Emergency, Hold");
    }
  }
}

// ---- a Retry box up ---------------------------------------------------------------------------------

TEST_F(CLOSING(ClosingMidWrite), TheProgramsEndWhileTheRetryBoxIsUpWritesNothingMoreAndNamesIt) {
  sim::SimKelvastD& board = StartKelvastD(FAMILY_TC_K, Degrees(FAMILY_TC_K));
  board.SetMemory(BoardA(FAMILY_TC_K));
  OpenLinkAsAtStartUp();
  CTempViewDlg dlg;
  CMainFrame frame;
  MemoryImage atBox{};
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
    // The session ends while the box is up; the line answers again meanwhile.
    Requests().Speak();
    atBox = board.Memory();
    frame.EndSession();
    return plat::IDCANCEL;
  };
  testing::internal::CaptureStderr();
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return ReadWhole(dlg); }));
    dlg.SetDlgItemText(IDC_TV_MAX, "400");
    Requests().SilenceFromWrite(2);
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty() && !dlg.isVisible(); }, 30000));
  });
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(board.Memory(), atBox);
  EXPECT_EQ(told,
            "Tarvion: LIVE: PROGRAM ENDED: ACTION, GAIN, Emergency, Hold, SENSOR (words 8, 6, 52, 58)\n");
}

}  // namespace
