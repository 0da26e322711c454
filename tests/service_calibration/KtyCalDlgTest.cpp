// The KTY calibration against a resistive board: stored points, captures, the write, the defaults,
// another sensor type and the link failure.
#include <QLineEdit>

#include "CKtyCalDlg.h"
#include "CalibrationFixture.h"
#include "ActivityLamp.h"
#include "CalibrationSupport.h"
#include "LinkGlobals.h"
#include "protocol/MemoryMap.h"

namespace {
using D = CKtyCalDlg;
}

// Runs the normal path from the stored points to a finished write. The two captures need different
// counts, so the ambient temperature is moved between them.
TEST_F(CalibrationTest, KtyShowsStoredPointsCapturesAndWritesThem) {
  StartBoard(FAMILY_RESISTIVE);
  const QString storedLow = QString::number(static_cast<uint16_t>(Signed(EE_CAL_14)));
  CKtyCalDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
    EXPECT_EQ(Caption(dlg, D::IDC_LOW_COUNT), storedLow);
    EXPECT_EQ(dlg.windowTitle(), Lang("TARATURA", "S1"));
    EXPECT_EQ(Caption(dlg, D::IDC_WRITE), Lang("TARATURA", "S11"));
    ExpectDrawn(dlg, SaveScreenshot(dlg, "kty_calibration.png"), {D::IDC_CURRENT, D::IDC_LOW_COUNT, D::IDC_HIGH_COUNT},
                D::IDC_LAMP);

    // Counts follow the board: capture two different ones.
    Click(dlg, D::IDC_MEMO_LOW);
    // Kept as the reference for the next wait: once the live count differs from it, the second
    // capture cannot equal the first.
    const QString low = Caption(dlg, D::IDC_LOW_COUNT);
    m_board->SetAmbient(60.0);
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT) != low; }));
    Click(dlg, D::IDC_MEMO_HIGH);
    const QString high = Caption(dlg, D::IDC_HIGH_COUNT);

    qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::IDC_LOW_TEMP))->setText("-5.5");
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(D::IDC_HIGH_TEMP))->setText("21.37");
    Click(dlg, D::IDC_WRITE);
    // The batch goes out as words 22, 24, 14, 16, so word 16 holding the new count means the other
    // three have been sent. The progress bar back at 0 shows that the dialog has finished the
    // batch too, before the exit click.
    ASSERT_TRUE(WaitFor([&] { return Signed(EE_CAL_16) == high.toInt() && dlg.Progress(D::IDC_PROGRESS).GetPos() == 0; }));
    EXPECT_EQ(m_board->Word(EE_CAL_22), 14055);  // -55 tenths travel as 14000 + 55
    // 21.37 degrees is 213.7 tenths, and the fraction is cut off, not rounded up to 214.
    EXPECT_EQ(Signed(EE_CAL_24), 213);
    EXPECT_EQ(Signed(EE_CAL_14), low.toInt());
    EXPECT_TRUE(m_boxes.empty());
    Click(dlg, D::IDC_EXIT);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Lamp(dlg, D::IDC_LAMP), kLampRest);
}

// Two refusals in one dialog: first with no defaults configured, then with a high count that is
// not a number. The memory comparison at the end covers both.
TEST_F(CalibrationTest, KtyDefaultsWithoutSettingsRefuseTheWrite) {
  StartBoard(FAMILY_RESISTIVE);
  const auto before = m_board->Memory();
  CKtyCalDlg dlg;
  Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_HIGH_COUNT).isEmpty(); }));
    Click(dlg, D::IDC_DEFAULT);
    // A missing setting clears the label, so the stored count shown before cannot slip into the
    // write.
    EXPECT_TRUE(Caption(dlg, D::IDC_LOW_COUNT).isEmpty());
    Click(dlg, D::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "S14"));
    EXPECT_EQ(m_boxes[0].caption, Lang("ERRORI", "S9"));

    // Defaults from ZYL.INI fill the fields.
    WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=80\n"
                "KTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=abc\n");
    // The settings changed while the dialog was open, so this click passes only if the defaults
    // are read again each time.
    Click(dlg, D::IDC_DEFAULT);
    EXPECT_EQ(Caption(dlg, D::IDC_LOW_COUNT), "1200");
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HIGH_TEMP), "80");
    Click(dlg, D::IDC_WRITE);  // a label without a count is no point
    EXPECT_EQ(m_boxes.size(), 2u);
    Click(dlg, D::IDC_EXIT);
  });
  EXPECT_EQ(m_board->Memory(), before);
}

// The dialog has to close by itself: the steps click nothing and only wait for it to disappear.
// 1221 sets this ending apart from the 1 of the exit button and the 0 of a cancelled link failure.
TEST_F(CalibrationTest, KtyEndsWith1221OnAnotherSensorType) {
  StartBoard(FAMILY_TC_K);
  CKtyCalDlg dlg;
  EXPECT_EQ(Run(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }); }), 1221);
}

// The adapter is pulled while the four words go out and put back under the same port name before
// Retry: the port is opened again and the whole write reaches the board.
TEST_F(CalibrationTest, KtyWriteCutByAHangUpGoesWholeToTheBoardOnItsPortAgain) {
  CutBoard& board = StartCutBoard(FAMILY_RESISTIVE);
  WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=80\n"
              "KTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=3400\n");
  // Answers the failure box while the write is stopped. The first box repairs board and port, then
  // returns Retry; a later one gets Cancel, so a write that keeps failing ends instead of looping.
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (m_boxes.size() > 1) return plat::IDCANCEL;
    EXPECT_TRUE(call.text.contains(Lang("CONTROLLO_SCRITTURA", "s5")));
    EXPECT_TRUE(g_serialLink.HasHungUp());
    // Must come before Retry is returned, or the repeated batch would meet a deaf board. It also
    // clears the write limit, so the four words are not cut again.
    board.Resume();
    PutBack();
    return plat::IDRETRY;
  };
  CKtyCalDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
    Click(dlg, D::IDC_DEFAULT);
    // Set only after the first reading. The board takes words 22 and 24 and then falls silent,
    // leaving 14 and 16 to the retry.
    board.CutAfterWrites(2);
    Click(dlg, D::IDC_WRITE);
    // Waiting for the deaf state places the hang-up between the second and third word; pulled
    // earlier, the port could vanish before the batch had begun.
    ASSERT_TRUE(WaitFor([&] { return board.Deaf(); }));
    PullOut();
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 15000));
    // Temperatures are stored in tenths, so 20 and 80 become 200 and 800, while the counts go in
    // as they are. Words 14 and 16 are the ones that prove the retry, since the first two had
    // already arrived.
    ASSERT_TRUE(WaitFor([&] {
      return Signed(EE_CAL_22) == 200 && Signed(EE_CAL_24) == 800 && Signed(EE_CAL_14) == 1200 && Signed(EE_CAL_16) == 3400;
    }, 15000));
    // The polling goes on over the port opened again.
    board.SetTemperature(120.0);
    const QString current = Caption(dlg, D::IDC_CURRENT);
    EXPECT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT) != current; }, 15000));
  });
  // The steps return without closing the dialog, which Run reports as kLeftOpen; the retry
  // therefore did not end it.
  EXPECT_EQ(result, kLeftOpen);
  EXPECT_EQ(m_boxes.size(), 1u);
}

// The line stays silent after Retry, so the polling fails a second time and Cancel closes the
// dialog with 0.
TEST_F(CalibrationTest, KtyLinkFailureOffersRetryThenCancel) {
  StartBoard(FAMILY_RESISTIVE);
  CKtyCalDlg dlg;
  int asked = 0;
  m_answer = [&](const plat::MessageBoxCall&) { return ++asked == 1 ? plat::IDRETRY : plat::IDCANCEL; };
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
    // The fault is set only after a first reading, so the failure hits a running poll and not the
    // opening of the dialog.
    sim::SimFaults faults;
    faults.silent = true;
    m_port->SetFaults(faults);
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }, 15000));
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s13"));
  EXPECT_EQ(m_boxes[0].caption, "Tarvion");
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
  EXPECT_EQ(Lamp(dlg, D::IDC_LAMP), kLampRest);
}
