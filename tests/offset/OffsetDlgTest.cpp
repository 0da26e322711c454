// The offset dialog against a simulated Kelvast(D), offscreen: the offset reaches word 48 and the
// thresholds keep their displayed values, a refused entry writes nothing, a silent device gives
// the Retry/Cancel box.
#include <QPushButton>
#include <QTest>

#include "COffsetDlg.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/TemperatureConversions.h"

namespace {

int16_t Value(const sim::SimKelvastD& device, uint8_t word) {
  const uint16_t w = device.Word(word);
  return g_valueCodec.Decode16(static_cast<uint16_t>((w / 128) << 8 | (w % 128)));
}

}  // namespace

class OffsetDlgTest : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s13", "NO ANSWER"}, {"s16", "ERROR"}, {"s36", "OFFSET TOO LARGE"},
             {"s37", "NO ENTRY"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
  }
  static void Press(COffsetDlg& dlg, int id) {
    auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    button->click();
  }
  static bool Enabled(COffsetDlg& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
  // Waits until the main channel shows a number; returns it.
  double WaitForReading(COffsetDlg& dlg) {
    bool shown = false;
    EXPECT_TRUE(WaitFor([&] {
      Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble(&shown);
      return shown;
    }));
    return Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble();
  }
};

TEST_F(OffsetDlgTest, SetWritesTheOffsetToWord48AndKeepsTheThresholdsWhereTheyShow) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  const CalibrationLine lineA = CalibrationLine::LineA(before);
  const double maxShown = Pt100OhmToCelsius(lineA.Value(Value(device, EE_THRESHOLD_MAX)), 1);
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    ASSERT_EQ(dlg.DisplayOffset(), 0.0);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 2.0, 'f', 1));
    Press(dlg, COffsetDlg::IDC_SET);
    // Read back from word 48: 2 degrees within one count of line A.
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() > 1.5; }));
    EXPECT_NEAR(dlg.DisplayOffset(), 2.0, 0.4);
    // The polling goes on and shows the reading with the new offset.
    ASSERT_TRUE(WaitFor([&] {
      return std::abs(Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble() - (shown + dlg.DisplayOffset())) < 0.15;
    }));
    EXPECT_TRUE(Enabled(dlg, COffsetDlg::IDC_SET));
    SaveScreenshot(dlg, "offset-dialog.png");
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Value(device, EE_DISPLAY_OFFSET), lineA.Count(Pt100CelsiusToOhm(2.0, 1)));
  // MAX moved by the offset, so that with the offset added it reads as before.
  const double maxNow = Pt100OhmToCelsius(lineA.Value(Value(device, EE_THRESHOLD_MAX)), 1);
  EXPECT_NEAR(maxNow + 2.0, maxShown, 0.4);
}

TEST_F(OffsetDlgTest, AnOffsetOfFiftyDegreesWritesNothingAndPollingGoesOn) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_TC_K, 200.0);
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 50, 'f', 0));
    Press(dlg, COffsetDlg::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].text, "OFFSET TOO LARGE");
    // On a thermocouple board the refused write's reply closed the batch: polling must go on.
    const size_t after = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= after + 12; }));
    EXPECT_TRUE(Enabled(dlg, COffsetDlg::IDC_SET));
  });
  EXPECT_EQ(device.Memory(), before);
}

TEST_F(OffsetDlgTest, ASilentDeviceGivesRetryCancelAndCancelEnds) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  COffsetDlg dlg;
  const int result = RunDialog(dlg, [&] {
    WaitForReading(dlg);
    Port().SetFaults([] {
      sim::SimFaults faults;
      faults.silent = true;
      return faults;
    }());
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER");
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONSTOP);
  EXPECT_EQ(result, -1);
}
