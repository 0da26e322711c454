// The thermocouple calibration's gain from reference counts that run backwards: no gain, nothing
// written, whatever a count difference cut to 16 bits would have given.
#include <QLineEdit>
#include <functional>

#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "protocol/MemoryMap.h"
#include "protocol/TemperatureConversions.h"

TEST_F(CalibrationTest, TcReferenceCountsThatRunBackwardsGiveNoGainAndWriteNothing) {
  using D = CTcCalDlg;
  sim::SimKelvastD& board = StartBoard(FAMILY_TC_K);
  // The 100-ohm count lies 10 above the reference count. Cut to 16 bits the difference reads as
  // 65526 counts, which with gain points 1000 apart would give 1769, a gain a word holds.
  board.SetWord(EE_CAL_04, 2010);
  board.SetWord(EE_CAL_10, 2000);
  board.SetWord(EE_CAL_12, 1000);
  board.SetWord(EE_CAL_14, 2000);
  g_gainMultiplier = 27;
  const MemoryImage before = board.Memory();
  CTcCalDlg dlg;
  Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_GAIN).isEmpty(); }));
    Click(dlg, D::IDC_COMPUTE);
    EXPECT_EQ(Caption(dlg, D::IDC_NEW_GAIN), "0");
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::IDC_REF_TEMP))->setText("25.0");
    Click(dlg, D::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("CONTROLLO_SCRITTURA", "s11"));
    Click(dlg, D::IDC_EXIT);
  });
  EXPECT_EQ(board.Memory(), before);
}

// A gain factor in ZYL.INI that gives no positive gain (start-up keeps one no word holds as 0; a
// negative one stays as it is): the free write and the guided sequence write nothing, and their
// refusal names MUL_PRECIS and its range rather than the gain or the board.
TEST_F(CalibrationTest, TcGainFactorThatGivesNoGainIsNamedAndNothingIsWritten) {
  using D = CTcCalDlg;
  struct Restore {
    ~Restore() { g_gainMultiplier = 27; }
  } restore;
  const QString named = Lang("ERRORI", "s261");
  ASSERT_TRUE(named.contains("MUL_PRECIS") && named.contains("32767")) << named.toStdString();
  sim::SimKelvastD& board = StartBoard(FAMILY_TC_K);
  const double temperature = board.Temperature(), ambient = board.Ambient();
  for (int factor : {0, -31}) {
    for (bool guided : {false, true}) {
      SCOPED_TRACE(std::to_string(factor) + (guided ? " guided" : " free"));
      board.SetTemperature(temperature);
      board.SetAmbient(ambient);
      board.SetWord(EE_CAL_10, 2000);
      board.SetWord(EE_CAL_04, 1000);
      board.SetWord(EE_CAL_14, 1100);
      board.SetWord(EE_CAL_12, 1000);
      g_gainMultiplier = factor;
      m_boxes.clear();
      const MemoryImage before = board.Memory();
      CTcCalDlg dlg;
      dlg.m_guided = guided ? 1 : 0;
      const int result = Run(dlg, [&] {
        ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_GAIN).isEmpty() && !Caption(dlg, D::IDC_TC_CURRENT).isEmpty(); }));
        if (guided) {
          // Each pair of points taken apart, so that only the factor stands in the way.
          auto takePair = [&](int lowMemo, int lowCount, int current, int highMemo, const std::function<void()>& move) {
            Click(dlg, lowMemo);
            move();
            ASSERT_TRUE(WaitFor([&] { return Caption(dlg, current) != Caption(dlg, lowCount); }));
            Click(dlg, highMemo);
          };
          takePair(D::IDC_MEMO_LOW_TC, D::IDC_POINT_A, D::IDC_TC_CURRENT, D::IDC_MEMO_HIGH_TC,
                   [&] { board.SetTemperature(300.0); });
          takePair(D::IDC_MEMO_LOW_PT, D::IDC_COUNT_100, D::IDC_PT_CURRENT, D::IDC_MEMO_HIGH_PT,
                   [&] { board.SetAmbient(60.0); });
          return;
        }
        Click(dlg, D::IDC_COMPUTE);
        qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::IDC_REF_TEMP))->setText("25.0");
        Click(dlg, D::IDC_WRITE);
        ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
        Click(dlg, D::IDC_EXIT);
      });
      EXPECT_EQ(result, guided ? -1 : 0);
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, named);
      EXPECT_FALSE(WaitFor([&] { return board.Memory() != before; }, 300));
    }
  }
}
