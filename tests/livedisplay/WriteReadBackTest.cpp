// What the live display's writes carry and what they tell, on both links: word 52 only as the board
// holds it or as the user changed it, the lists of a Kelvast(T) as its flags say whatever texts the
// language file holds, no gain from a gain factor that cannot give one, and, after a write, the
// values the device did not keep, by name.
#include <utility>
#include <vector>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/CommandCodes.h"
#include "protocol/SCommands.h"
#include "protocol/TemperatureConversions.h"

namespace {

class WriteReadBackTest : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s222", "NO CALIBRATION"}, {"s260", "NOT KEPT: %s"}, {"s261", "BAD GAIN FACTOR"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s41", "GAIN", g_languageFile));
  }
  void TearDown() override {
    g_gainMultiplier = 27;
    LiveDisplayTest::TearDown();
  }
  void WaitForReading(CTempViewDlg& dlg, int timeoutMs = 15000) {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, timeoutMs));
  }
  // Presses the write button; waits until the write is over and the polling has asked channel 1
  // again (which it does only once the read-back of the write is in).
  void WriteAndWait(CTempViewDlg& dlg) {
    const size_t start = Requests().Count();
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] {
      const long write = Requests().Find({0xC1 + EE_FLAGS}, start);
      return write >= 0 && Requests().Find({CMD_READ_CH1}, static_cast<size_t>(write)) >= 0;
    }));
  }
  // Presses the write button on the direct link; waits for the read-back that follows.
  void DirectWriteAndWait(CTempViewDlg& dlg) {
    const size_t start = Requests().Count();
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] {
      const long write = Requests().Find({0x53, SCMD_WRITE, 0x00, SADDR_THRESHOLD_MIN + 1}, start);
      const long readBack =
          write < 0 ? -1 : Requests().Find({0x53, SCMD_READ, 0x00, SADDR_FIRMWARE}, static_cast<size_t>(write));
      // The status poll of the next tick: the read-back has been taken.
      return readBack >= 0 && Requests().Find({0x53, SCMD_STATUS}, static_cast<size_t>(readBack)) >= 0;
    }, 20000));
  }
};

// ---- word 52 over the library link ----------------------------------------------------------------

TEST_F(WriteReadBackTest, AMaxOnlyWriteKeepsTheWord52TheBoardHolds) {
  struct Case {
    uint16_t stored;  // word 52 as the board holds it (14 bits)
    int emergency, hold;  // what the lists show for it
  };
  // Both lists at their second entry; a group no entry stands for; an erased word.
  for (const Case& c : {Case{257, 1, 1}, Case{5 * 256 + 22, -1, 0}, Case{0x3FFF, -1, 0}}) {
    SCOPED_TRACE(c.stored);
    sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    device.SetWord(EE_FLAGS, c.stored);
    const uint16_t maxBefore = device.Word(EE_THRESHOLD_MAX);
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      WaitForReading(dlg);
      EXPECT_EQ(dlg.Combo(IDC_TV_EMERGENCY).GetCurSel(), c.emergency);
      EXPECT_EQ(dlg.Combo(IDC_TV_HOLD).GetCurSel(), c.hold);
      dlg.SetDlgItemText(IDC_TV_MAX, "90.0");
      WriteAndWait(dlg);
    });
    EXPECT_NE(device.Word(EE_THRESHOLD_MAX), maxBefore);
    EXPECT_EQ(device.Word(EE_FLAGS), c.stored);
    EXPECT_TRUE(m_boxes.empty());
    g_serialLink.DisattivaComunicazione();
  }
}

// ---- what the board did not keep, over the library link -------------------------------------------

TEST_F(WriteReadBackTest, AWordTheBoardDidNotKeepIsNamedAndShownAsHeld) {
  struct Case {
    uint8_t word;  // the word the board does not store
    const char* name;
  };
  for (const Case& c : {Case{EE_THRESHOLD_MAX, "MAX"}, Case{EE_FLAGS, "Emergency"}, Case{EE_TC_GAIN, "GAIN"}}) {
    SCOPED_TRACE(c.name);
    m_boxes.clear();
    const bool thermocouple = c.word == EE_TC_GAIN;
    sim::SimKelvastD& device = StartKelvastD(thermocouple ? FAMILY_TC_K : FAMILY_RESISTIVE, thermocouple ? 300 : 21.5);
    // A gain the write will change: the board's word and its calibration disagree.
    if (thermocouple) device.SetWord(EE_TC_GAIN, 150);
    device.IgnoreWrites({c.word});
    const MemoryImage before = device.Memory();
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      WaitForReading(dlg);
      const QString shownMax = dlg.GetDlgItemText(IDC_TV_MAX);
      dlg.SetDlgItemText(IDC_TV_MAX, thermocouple ? "400" : "90.0");
      dlg.Combo(IDC_TV_ACTION).SetCurSel(1);
      dlg.Combo(IDC_TV_EMERGENCY).SetCurSel(1);
      WriteAndWait(dlg);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      // What the board holds is shown: its own MAX, or the MAX written (as near as a count goes).
      if (c.word == EE_THRESHOLD_MAX)
        EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MAX), shownMax);
      else
        EXPECT_NEAR(dlg.GetDlgItemText(IDC_TV_MAX).toDouble(), thermocouple ? 400 : 90, 0.4);
      EXPECT_EQ(dlg.Combo(IDC_TV_EMERGENCY).GetCurSel(), c.word == EE_FLAGS ? 0 : 1);
    });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QString("NOT KEPT: ") + c.name);
    EXPECT_EQ(m_boxes[0].caption, "CHECK");
    EXPECT_EQ(device.Word(c.word), before[c.word / 2]);
    EXPECT_EQ(device.Word(EE_ACTION), 1);
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(WriteReadBackTest, AProductionWriteTheBoardDidNotKeepDoesNotEndTheStep) {
  for (auto [key, value] : {std::pair{"s100", "30"}, std::pair{"s101", "140"}, std::pair{"s102", "1"}})
    ASSERT_TRUE(plat::WritePrivateProfileString("TARATURA_VIS_TEMP", key, value, g_languageFile));
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  device.IgnoreWrites({EE_THRESHOLD_MIN});
  CTempViewDlg dlg;
  dlg.m_productionMode = 1;
  dlg.m_boardKind = 1;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == "140"; }));
    WriteAndWait(dlg);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    // The polling goes on and the dialog stays for the operator.
    const size_t seen = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= seen + 24; }));
    EXPECT_TRUE(dlg.isVisible());
  });
  EXPECT_EQ(result, kLeftOpen);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NOT KEPT: MIN");
}

// ---- the gain factor ------------------------------------------------------------------------------

TEST_F(WriteReadBackTest, AGainFactorNoGainCanBeWorkedWithRefusesTheWrite) {
  // 0 is what the start-up leaves for a MUL_PRECIS the word cannot hold (65563, 70000); a negative
  // factor can give no gain either.
  for (const int factor : {0, -31}) {
    SCOPED_TRACE(factor);
    m_boxes.clear();
    g_gainMultiplier = factor;
    sim::SimKelvastD& device = StartKelvastD(FAMILY_TC_K, 300.0);
    const MemoryImage before = device.Memory();
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      WaitForReading(dlg);
      dlg.SetDlgItemText(IDC_TV_MAX, "400");
      Click(dlg, IDC_TV_WRITE);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      // Nothing is sent and the polling goes on.
      const size_t refused = Requests().Count();
      EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= refused + 12; }));
    });
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "BAD GAIN FACTOR");
    EXPECT_EQ(Requests().Find({0xC1 + EE_TC_GAIN}), -1);
    EXPECT_EQ(device.Memory(), before);
    g_serialLink.DisattivaComunicazione();
  }
}

// ---- the direct link ------------------------------------------------------------------------------

TEST_F(WriteReadBackTest, DirectListsFollowTheDeviceFlagsWithoutTheirTexts) {
  for (const char* key : {"S19", "S20", "s29", "s30"})
    ASSERT_TRUE(plat::WritePrivateProfileString("VIS_TEMP", key, nullptr, g_languageFile));
  sim::SimKelvastT& device = StartKelvastT(true, 21.5);
  // Action flag clear (second entry), emergency flag set (second entry).
  device.SetByte(SADDR_ACTION, 0);
  device.SetByte(SADDR_EMERGENCY, 1);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg, 20000);
    EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 1);
    EXPECT_EQ(dlg.Combo(IDC_TV_EMERGENCY).GetCurSel(), 1);
    DirectWriteAndWait(dlg);
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(device.Byte(SADDR_ACTION), 0);
  EXPECT_EQ(device.Byte(SADDR_EMERGENCY), 1);
  EXPECT_EQ(device.Byte(SADDR_HOLD), 0);
}

TEST_F(WriteReadBackTest, DirectDeviceThatDoesNotStoreAWriteIsNamed) {
  sim::SimKelvastT& device = StartKelvastT(true, 21.5);
  // MAX 1000 (0x03E8); the low byte is answered and not stored, and every reply carries a wrong
  // command byte: the replies are still taken by their length.
  device.IgnoreWrites({SADDR_THRESHOLD_MAX + 1});
  sim::SimFaults wrongCommand;
  wrongCommand.flipReplyByte = 0;
  Port().SetFaults(wrongCommand);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg, 20000);
    dlg.SetDlgItemText(IDC_TV_MAX, "300");  // 0x012C
    dlg.Combo(IDC_TV_HOLD).SetCurSel(1);
    DirectWriteAndWait(dlg);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    // The entry shows what the device holds: the new high byte and the old low byte.
    EXPECT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == "488"; }));
    EXPECT_EQ(theApp.m_linkState, LINK_DIRECT_ACTIVE);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NOT KEPT: MAX");
  EXPECT_EQ(m_boxes[0].caption, "CHECK");
  EXPECT_EQ(device.Word(SADDR_THRESHOLD_MAX), 0x01E8);
  EXPECT_EQ(device.Byte(SADDR_HOLD), 1);
}

}  // namespace
