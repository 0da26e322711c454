// The thermocouple calibration against a thermocouple board: stored counts, the gain, the eight
// words of the write, the guided sequence, another sensor type and the link failure.
#include <QLineEdit>
#include <QTest>

#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "ActivityLamp.h"
#include "CalibrationSupport.h"
#include "protocol/MemoryMap.h"
#include "protocol/TemperatureConversions.h"

namespace {
using D = CTcCalDlg;

// Gives the board counts with an easy gain: reference 2000 less 100-ohm count 1000 is 1000, and
// gain points 1100 and 1000 lie 100 apart. With a multiplier of 27 that makes 270.
void PutCounts(sim::SimKelvastD& board) {
  board.SetWord(EE_CAL_10, 2000);
  board.SetWord(EE_CAL_04, 1000);
  board.SetWord(EE_CAL_14, 1100);
  board.SetWord(EE_CAL_12, 1000);
}
}  // namespace

// Writes are tried before and after the gain is computed: the first must leave the memory as it
// was, the second must store the gain with the counts and the reference temperature.
TEST_F(CalibrationTest, TcComputesTheGainAndWritesTheEightWords) {
  PutCounts(StartBoard(FAMILY_TC_K));
  g_gainMultiplier = 27;
  const auto before = m_board->Memory();
  CTcCalDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_GAIN).isEmpty() && !Caption(dlg, D::IDC_TC_CURRENT).isEmpty(); }));
    EXPECT_EQ(Caption(dlg, D::IDC_COUNT_REF), "2000");
    EXPECT_EQ(Caption(dlg, D::IDC_SENSOR), Lang("TARATURA_TC", "s22"));
    ExpectDrawn(dlg, SaveScreenshot(dlg, "tc_calibration.png"), {D::IDC_TC_CURRENT, D::IDC_COUNT_REF, D::IDC_GAIN},
                D::IDC_LAMP);

    // No gain computed yet: the device keeps its own, nothing is written.
    Click(dlg, D::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s23"));
    EXPECT_EQ(m_board->Memory(), before);

    Click(dlg, D::IDC_COMPUTE);  // 1000 / 100 x 27, no range test here
    EXPECT_EQ(Caption(dlg, D::IDC_NEW_GAIN), "270");
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::IDC_REF_TEMP))->setText("25.0");
    Click(dlg, D::IDC_WRITE);
    // The progress bar at 0 marks the end of the batch, so the checks below do not read a
    // half-written memory.
    ASSERT_TRUE(WaitFor([&] { return Signed(EE_CAL_18) == 10970 && Signed(EE_TC_GAIN) == 270 && dlg.Progress(D::IDC_PROGRESS).GetPos() == 0; }));
    EXPECT_EQ(Signed(EE_TC_GAIN), 270);
    // The typed 25.0 is stored twice: here as 250 tenths of a degree, and in word 18 as the
    // matching resistance in hundredths of an ohm.
    EXPECT_EQ(Signed(EE_CAL_16), 250);
    EXPECT_EQ(Signed(EE_CAL_18), 10970);  // 109.7 ohm
    // Nothing was captured in this run, so the four counts must come back exactly as PutCounts set
    // them.
    EXPECT_EQ(Signed(EE_CAL_10), 2000);
    EXPECT_EQ(Signed(EE_CAL_04), 1000);
    EXPECT_EQ(Signed(EE_CAL_14), 1100);
    EXPECT_EQ(Signed(EE_CAL_12), 1000);
    EXPECT_EQ(m_boxes.size(), 1u);
    Click(dlg, D::IDC_EXIT);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Lamp(dlg, D::IDC_LAMP), kLampRest);
}

// In guided mode each capture unlocks the next button. The board's temperature never moves, so
// both thermocouple points get the same count and no gain can be formed.
TEST_F(CalibrationTest, TcGuidedLeadsThroughTheCapturesAndRefusesAGainWithoutSpan) {
  StartBoard(FAMILY_TC_J);
  const auto before = m_board->Memory();
  CTcCalDlg dlg;
  // Set before Run, because the buttons are already locked when the dialog has its first reading.
  dlg.m_guided = 1;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_GAIN).isEmpty(); }));
    EXPECT_EQ(Caption(dlg, D::IDC_SENSOR), Lang("TARATURA_TC", "s21"));
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_REF_TEMP), "25");  // the preset
    for (int id : {D::IDC_MEMO_HIGH_TC, D::IDC_MEMO_LOW_PT, D::IDC_MEMO_HIGH_PT, D::IDC_COMPUTE, D::IDC_WRITE, D::IDC_EXIT})
      EXPECT_FALSE(Enabled(dlg, id)) << id;
    Click(dlg, D::IDC_MEMO_LOW_TC);
    EXPECT_FALSE(Enabled(dlg, D::IDC_MEMO_LOW_TC));
    EXPECT_TRUE(Enabled(dlg, D::IDC_MEMO_HIGH_TC));
    Click(dlg, D::IDC_MEMO_HIGH_TC);  // the same temperature: points A and B are equal
    Click(dlg, D::IDC_MEMO_LOW_PT);
    // The last capture finishes the sequence without a click on compute or write: the zero span
    // brings up the error box and the dialog ends with -1.
    Click(dlg, D::IDC_MEMO_HIGH_PT);
  });
  EXPECT_EQ(result, -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s23"));
  EXPECT_EQ(m_boxes[0].style, plat::MB_ICONHAND);
  EXPECT_EQ(m_board->Memory(), before);
}

// The reverse of the KTY case: this dialog closes itself with the same 1221 when the board is
// resistive.
TEST_F(CalibrationTest, TcEndsWith1221OnAResistiveBoard) {
  StartBoard(FAMILY_RESISTIVE);
  CTcCalDlg dlg;
  EXPECT_EQ(Run(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }); }), 1221);
}

TEST_F(CalibrationTest, TcRetryAfterAFailureResumesThePollingAndEscEnds) {
  StartBoard(FAMILY_TC_K);
  CTcCalDlg dlg;
  // Every box is answered with Retry, and several may appear before the fault is lifted. That is
  // why only the first box is checked at the end, and not their number.
  m_answer = [](const plat::MessageBoxCall&) { return plat::IDRETRY; };
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_GAIN).isEmpty(); }));
    sim::SimFaults faults;
    faults.silent = true;
    m_port->SetFaults(faults);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 15000));
    m_port->SetFaults({});
    const int requests = m_port->Requests();
    // More than eight further requests are awaited, so that a single repeated request does not
    // pass for resumed polling.
    ASSERT_TRUE(WaitFor([&] { return m_port->Requests() > requests + 8; }, 15000));
    QTest::keyClick(&dlg, Qt::Key_Escape);
  });
  // Escape gives -2, distinct from the 0 of the exit button and the -1 of a failed guided run.
  EXPECT_EQ(result, -2);
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
}
