// The thermocouple calibration's gain from reference counts that run backwards: no gain, nothing
// written, whatever a count difference cut to 16 bits would have given.
#include <QLineEdit>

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
