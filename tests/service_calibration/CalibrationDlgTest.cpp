// The two-point calibration against resistive and thermocouple boards: the points read and
// written, the internal-temperature correction, an unknown type, a failure, a bad production step.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "CCalibrationDlg.h"
#include "CalibrationFixture.h"
#include "ActivityLamp.h"
#include "CalibrationSupport.h"
#include "TarvionGlobals.h"
#include "protocol/CValueCodec.h"
#include "protocol/MemoryMap.h"

namespace {
using D = CCalibrationDlg;

// The id must belong to a QLineEdit: for another widget the cast gives null and the call crashes.
void SetEdit(D& dlg, int id, const char* text) { qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->setText(text); }
}  // namespace

// Captures two counts at different temperatures, writes them with their resistances, then corrects
// the internal temperature, checking the board's words after each write.
TEST_F(CalibrationTest, CalibrationWritesResistivePointsAndCorrectsTheInternalTemperature) {
  StartBoard(FAMILY_RESISTIVE);
  // Needed for the internal-temperature part: with the fixture's 0 the thermocouple test finds the
  // reference field hidden.
  g_extendedMode = 1;
  // Distance between the two internal-temperature words before anything is written. The correction
  // has to shift both alike, so it is compared again at the end, within 1 for rounding.
  const int kty = Signed(EE_CAL_24) - Signed(EE_CAL_22);
  CCalibrationDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty() && !Caption(dlg, D::IDC_INTERNAL).isEmpty(); }));
    EXPECT_EQ(Caption(dlg, D::IDC_SENSOR), "RTD");
    EXPECT_EQ(Caption(dlg, D::IDC_QUANTITY_HEADING), Lang("CALIBRAZIONE", "S8"));
    EXPECT_EQ(dlg.windowTitle(), Lang("CALIBRAZIONE", "s0"));
    // The degree fields come from words 18 and 20: 100.00 and 175.86 ohm, which the Pt100 curve
    // puts at 0 and 200.01 degrees.
    EXPECT_DOUBLE_EQ(dlg.GetDlgItemText(D::IDC_DEGREES_LOW).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(dlg.GetDlgItemText(D::IDC_DEGREES_HIGH).toDouble(), 200.0);
    ExpectDrawn(dlg, SaveScreenshot(dlg, "calibration_rtd.png"),
                {D::IDC_CURRENT, D::IDC_LOW_COUNT, D::IDC_HIGH_COUNT, D::IDC_DEGREES_LOW, D::IDC_DEGREES_HIGH,
                 D::IDC_QUANTITY_LOW, D::IDC_QUANTITY_HIGH, D::IDC_INTERNAL},
                D::IDC_LAMP);

    Click(dlg, D::IDC_MEMO_LOW);
    const QString low = Caption(dlg, D::IDC_LOW_COUNT);
    m_board->SetTemperature(150.0);
    // Without this wait the high point could capture the count from before the temperature change.
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT) != low; }));
    Click(dlg, D::IDC_MEMO_HIGH);
    const QString high = Caption(dlg, D::IDC_HIGH_COUNT);
    SetEdit(dlg, D::IDC_DEGREES_LOW, "0");
    SetEdit(dlg, D::IDC_QUANTITY_LOW, "100");
    SetEdit(dlg, D::IDC_QUANTITY_HIGH, "157.3");
    Click(dlg, D::IDC_CALIBRATE);
    // Resistances are stored as hundredths of an ohm above 80: 157.3 gives (157.3 - 80) * 100 =
    // 7730, and 100 gives the 2000 expected in word 18.
    ASSERT_TRUE(WaitFor([&] { return Signed(EE_CAL_12) == high.toInt() && Signed(EE_CAL_20) == 7730; }));
    EXPECT_EQ(Signed(EE_CAL_10), low.toInt());
    EXPECT_EQ(Signed(EE_CAL_18), 2000);
    // The reload shows what was written and the polling goes on.
    ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(D::IDC_QUANTITY_HIGH) == "157.3"; }));

    SetEdit(dlg, D::IDC_REFERENCE, "40.0");
    // Taken before the click, so that the wait below sees the change the correction makes.
    const int before22 = Signed(EE_CAL_22);
    Click(dlg, D::IDC_CORRECT);
    ASSERT_TRUE(WaitFor([&] { return Signed(EE_CAL_22) != before22; }));
    EXPECT_NEAR(Signed(EE_CAL_24) - Signed(EE_CAL_22), kty, 1);
    // No message box came up, so neither write reported a failure.
    EXPECT_TRUE(m_boxes.empty());
  });
  // The dialog was still open when the script ended; it did not close itself on an error.
  EXPECT_EQ(result, kLeftOpen);
}

TEST_F(CalibrationTest, CalibrationWritesThermocouplePointsAsMicrovolts) {
  StartBoard(FAMILY_TC_K);
  CCalibrationDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
    EXPECT_EQ(Caption(dlg, D::IDC_SENSOR), "TCK");
    EXPECT_FALSE(dlg.GetDlgItem(D::IDC_REFERENCE)->isVisible());  // no access word
    // Choosing the quantity makes its fields editable and locks the degree fields, so the points
    // are entered directly in microvolts.
    qobject_cast<QAbstractButton*>(dlg.GetDlgItem(D::IDC_RADIO_QUANTITY))->click();
    EXPECT_TRUE(dlg.IsWindowEnabled(D::IDC_QUANTITY_HIGH));
    EXPECT_FALSE(dlg.IsWindowEnabled(D::IDC_DEGREES_HIGH));
    SetEdit(dlg, D::IDC_QUANTITY_LOW, "-500");
    SetEdit(dlg, D::IDC_QUANTITY_HIGH, "20644");
    Click(dlg, D::IDC_MEMO_LOW);
    const QString low = Caption(dlg, D::IDC_LOW_COUNT);
    m_board->SetTemperature(400.0);  // the high point is taken at another temperature
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT) != low; }));
    Click(dlg, D::IDC_MEMO_HIGH);
    const QString count = Caption(dlg, D::IDC_HIGH_COUNT);
    Click(dlg, D::IDC_CALIBRATE);
    // Rebuilds a 32-bit value from two board words. Each word carries 7 bits per byte, so its
    // upper part moves to bit 8 before decoding: 385 is 3 * 128 + 1 and becomes 0x0301. The high
    // word's pair then goes above the low word's.
    auto microvolts = [&](uint8_t highWord, uint8_t lowWord) {
      auto coded = [&](uint8_t w) {
        const uint16_t n = m_board->Word(w);
        return static_cast<uint32_t>((n >> 7) << 8 | (n & 0x7F));
      };
      return g_valueCodec.Decode32(coded(highWord) << 16 | coded(lowWord));
    };
    // The value spans two words, so it matches once both hold their final contents.
    ASSERT_TRUE(WaitFor([&] { return microvolts(EE_CAL_28, EE_CAL_30) == 20644; }));
    EXPECT_EQ(microvolts(EE_CAL_24, EE_CAL_26), -500);
    EXPECT_EQ(Signed(EE_CAL_22), count.toInt());
  });
  EXPECT_EQ(result, kLeftOpen);
}

// Three dialogs run in turn on one board and m_boxes is not cleared between them, so the box
// counts add up across the blocks.
TEST_F(CalibrationTest, CalibrationEndsOnAnUnknownTypeAFailureAndABadProductionStep) {
  StartBoard(FAMILY_RESISTIVE).SetWord(EE_SENSOR_TYPE, 5);
  {
    CCalibrationDlg dlg;
    // The result of the wait is not checked here: if the dialog stays up, Run closes it with
    // kLeftOpen and the comparison with -1000 fails.
    EXPECT_EQ(Run(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }); }), -1000);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s8"));
    EXPECT_EQ(m_boxes[0].caption, Lang("ERRORI", "s7"));
    EXPECT_EQ(m_boxes[0].style, plat::MB_ICONEXCLAMATION);
  }
  m_board->SetWord(EE_SENSOR_TYPE, FAMILY_RESISTIVE);
  {
    CCalibrationDlg dlg;
    // A step the dialog does not accept ends it with -1 and without a box: the next block finds
    // just one more than the first left.
    dlg.m_mode = 1;
    dlg.m_step = 3;
    EXPECT_EQ(Run(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }); }), -1);
  }
  {
    sim::SimFaults faults;
    faults.silent = true;
    m_port->SetFaults(faults);
    CCalibrationDlg dlg;
    // The long limit leaves room for sends that each wait out their time-out on a silent board.
    EXPECT_EQ(Run(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }, 15000); }), -1);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, Lang("ERRORI", "s13"));
    // The lamp must be back at rest after the failed exchange.
    EXPECT_EQ(Lamp(dlg, D::IDC_LAMP), kLampRest);
  }
}
