// The calibration dialogs closed while their batch is on the wire: by the program's own end (its
// main frame's closing, which the session's end runs) and by the user's ways out. The batch goes on
// to its end first, so the board ends as a clean write of the same input leaves it; a line that
// stops answering ends the wait, and what was not written is named.
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <optional>
#include <string>

#include "CCalibrationDlg.h"
#include "CKtyCalDlg.h"
#include "CMainFrame.h"
#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/MemoryMap.h"
#include "protocol/TemperatureConversions.h"

namespace {

// The batch written, and the dialog that writes it.
enum class Batch { Points, Kty, Thermocouple };
// Who ends the window as the board takes a word of the batch.
enum class Closer { ProgramEnd, CancelButton, ExitButton, Escape };

struct Case {
  const char* name;
  Batch batch;
  Closer closer;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CalibrationClosingTest : public CalibrationTest {
 protected:
  void SetUp() override {
    CalibrationTest::SetUp();
    WriteConfig("[URCA]\nMUL_PRECIS=27\n[VALORI_DEFAULT]\nRTD_GRADI_LOW=0\nRTD_GRADI_HIGH=212\nTC_GRADI_LOW=0\n"
                "TC_GRADI_HIGH=800\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=80\nKTY_DEFAULT_CONT_LOW=1200\n"
                "KTY_DEFAULT_CONT_HIGH=3400\n");
    g_gainMultiplier = 27;
    for (auto [key, text] : {std::pair{"s80", "WINDOW CLOSED: %1"}, std::pair{"s81", "PROGRAM ENDED: %1"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", key, text, g_languageFile));
  }

  static int WordsOf(Batch batch) { return batch == Batch::Thermocouple ? 8 : 4; }

  // Opens the batch's dialog on a fresh board, gives it the same input every time and writes.
  // `atWrite` (when set) closes the window or the program as the board takes that word of the
  // batch; the board answers nothing from write `deadFrom` on (when set). Without `atWrite` the
  // batch runs to its end. Returns the board's memory afterwards; `title` is the window's.
  MemoryImage Write(Batch batch, std::optional<int> atWrite, Closer closer, std::optional<int> deadFrom = {}) {
    CutBoard& board = StartCutBoard(batch == Batch::Thermocouple ? FAMILY_TC_K : FAMILY_RESISTIVE);
    CCalibrationDlg points;
    CKtyCalDlg kty;
    CTcCalDlg thermocouple;
    plat::DialogBase& dlg = batch == Batch::Points ? static_cast<plat::DialogBase&>(points)
                            : batch == Batch::Kty  ? static_cast<plat::DialogBase&>(kty)
                                                   : static_cast<plat::DialogBase&>(thermocouple);
    CMainFrame frame;
    bool closed = false;
    auto close = [&] {
      switch (closer) {
        case Closer::ProgramEnd: frame.EndSession(); break;
        case Closer::CancelButton: Click(dlg, CCalibrationDlg::IDC_CANCEL); break;
        case Closer::ExitButton: Click(dlg, batch == Batch::Kty ? CKtyCalDlg::IDC_EXIT : CTcCalDlg::IDC_EXIT); break;
        case Closer::Escape: QTest::keyClick(&dlg, Qt::Key_Escape); break;
      }
      closed = true;
    };
    Run(dlg, [&] {
      int write = 0;
      switch (batch) {
        case Batch::Points:
          // The counts the board holds, against typed resistances.
          ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, CCalibrationDlg::IDC_CURRENT).isEmpty(); }));
          qobject_cast<QLineEdit*>(dlg.GetDlgItem(CCalibrationDlg::IDC_QUANTITY_LOW))->setText("104");
          qobject_cast<QLineEdit*>(dlg.GetDlgItem(CCalibrationDlg::IDC_QUANTITY_HIGH))->setText("157.3");
          write = CCalibrationDlg::IDC_CALIBRATE;
          break;
        case Batch::Kty:
          ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, CKtyCalDlg::IDC_CURRENT).isEmpty(); }));
          Click(dlg, CKtyCalDlg::IDC_DEFAULT);
          write = CKtyCalDlg::IDC_WRITE;
          break;
        case Batch::Thermocouple:
          ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, CTcCalDlg::IDC_GAIN).isEmpty(); }));
          Click(dlg, CTcCalDlg::IDC_COMPUTE);
          qobject_cast<QLineEdit*>(dlg.GetDlgItem(CTcCalDlg::IDC_REF_TEMP))->setText("30.0");
          write = CTcCalDlg::IDC_WRITE;
          break;
      }
      m_title = dlg.windowTitle();
      if (deadFrom) board.CutAfterWrites(*deadFrom);
      if (atWrite) {
        board.AtWrite(*atWrite, [&] {
          m_wordTaken = std::chrono::steady_clock::now();
          QTimer::singleShot(0, &dlg, close);
        });
      }
      Click(dlg, write);
      if (atWrite) {
        ASSERT_TRUE(WaitFor([&] { return closed; }, 30000));
        m_closedAfter = std::chrono::steady_clock::now();
        return;
      }
      ASSERT_TRUE(WaitFor([&] { return board.Writes() == WordsOf(batch); }, 15000));
    });
    g_serialLink.DisattivaComunicazione();
    return board.Memory();
  }

  QString m_title;
  std::chrono::steady_clock::time_point m_wordTaken, m_closedAfter;
};

class CalibrationClosingMidWrite : public CalibrationClosingTest, public testing::WithParamInterface<Case> {};

TEST_P(CalibrationClosingMidWrite, AtEveryWordTheBoardEndsAsACleanWriteLeavesIt) {
  const Case& c = GetParam();
  const MemoryImage clean = Write(c.batch, std::nullopt, c.closer);
  ASSERT_NE(clean, sim::SimKelvastD::DefaultMemory(c.batch == Batch::Thermocouple ? FAMILY_TC_K : FAMILY_RESISTIVE));
  ASSERT_TRUE(m_boxes.empty());
  for (int n = 0; n < WordsOf(c.batch); ++n) {
    SCOPED_TRACE(n);
    testing::internal::CaptureStderr();
    const MemoryImage held = Write(c.batch, n, c.closer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(held, clean);
    EXPECT_TRUE(m_boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Closers, CalibrationClosingMidWrite,
    testing::Values(Case{"PointsProgramEnd", Batch::Points, Closer::ProgramEnd},
                    Case{"PointsCancelButton", Batch::Points, Closer::CancelButton},
                    Case{"KtyProgramEnd", Batch::Kty, Closer::ProgramEnd},
                    Case{"KtyExitButton", Batch::Kty, Closer::ExitButton},
                    Case{"ThermocoupleProgramEnd", Batch::Thermocouple, Closer::ProgramEnd},
                    Case{"ThermocoupleEscape", Batch::Thermocouple, Closer::Escape}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(CalibrationClosingTest, ADeadLineEndsTheWaitAndWhatWasNotWrittenIsNamed) {
  // Four sends of 600 ms make an exchange's time-out.
  const auto exchange = std::chrono::milliseconds(4 * 600);
  const MemoryImage clean = Write(Batch::Kty, std::nullopt, Closer::ProgramEnd);
  for (const Closer closer : {Closer::ProgramEnd, Closer::ExitButton}) {
    SCOPED_TRACE(static_cast<int>(closer));
    m_boxes.clear();
    testing::internal::CaptureStderr();
    // The board takes the first word of the KTY write, then the line goes dead.
    const MemoryImage held = Write(Batch::Kty, 1, closer, 1);
    const std::string told = testing::internal::GetCapturedStderr();
    MemoryImage expected = sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE);
    expected[EE_CAL_22 / 2] = clean[EE_CAL_22 / 2];
    EXPECT_EQ(held, expected);
    EXPECT_LT(m_closedAfter - m_wordTaken, exchange + std::chrono::seconds(3));
    const QString name = Lang("CONTROLLO_SCRITTURA", "s52");
    if (closer == Closer::ProgramEnd) {
      EXPECT_EQ(told, ("Tarvion: " + m_title + ": PROGRAM ENDED: " + name + " (words 24, 14, 16)\n").toStdString());
      EXPECT_TRUE(m_boxes.empty());
    } else {
      EXPECT_EQ(told, "");
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, "WINDOW CLOSED: " + name);
    }
  }
}

}  // namespace
