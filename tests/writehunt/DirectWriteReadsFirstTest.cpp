// The live display's direct-link write sends only over values the device was read for: a click
// before the reads is refused and sends nothing; a threshold whose read failed is read again
// before a write can carry it.
#include <QString>
#include <memory>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "DirectExchange.h"
#include "DirectHuntBoard.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/SCommands.h"

namespace {

class DirectWriteReadsFirst : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s13", "NO ANSWER"}, {"s225", "NOT ALL WRITTEN"}, {"s226", "NOT READ YET"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    g_deviceLink.SetSendTimeout(200);
    m_board = std::make_shared<DirectHuntBoard>(true);
    // Settings no freshly opened dialog shows on its own.
    m_board->Board().SetByte(SADDR_EMERGENCY, 1);
    m_board->Board().SetWord(SADDR_THRESHOLD_MIN, 77);
    m_simPort = std::make_unique<sim::SimPort>(m_board);
    ASSERT_TRUE(m_simPort->Start());
    ASSERT_TRUE(m_simPort->LinkAt(m_portsDir + "/COM1"));
    OpenLinkAsAtStartUp();
  }
  void TearDown() override {
    LiveDisplayTest::TearDown();
    m_simPort->Stop();
  }
  std::shared_ptr<DirectHuntBoard> m_board;
  std::unique_ptr<sim::SimPort> m_simPort;
};

TEST_F(DirectWriteReadsFirst, AClickBeforeTheReadsSendsNothingAndOneAfterKeepsWhatTheDeviceHeld) {
  const sim::SimKelvastT::ByteMap before = m_board->Board().Map();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return theApp.m_linkState == LINK_DIRECT_ACTIVE; }));
    dlg.SetDlgItemText(IDC_TV_MAX, "200");
    Click(dlg, IDC_TV_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "NOT READ YET");
    EXPECT_EQ(m_boxes[0].caption, "CHECK");
    EXPECT_TRUE(m_board->Writes().empty());
    EXPECT_EQ(m_board->Board().Map(), before);
    // Once read, the same click writes and keeps what the user did not change.
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    dlg.SetDlgItemText(IDC_TV_MAX, "200");
    Click(dlg, IDC_TV_WRITE);
  });
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_board->Board().Word(SADDR_THRESHOLD_MAX), 200);
  EXPECT_EQ(m_board->Board().Word(SADDR_THRESHOLD_MIN), 77);
  EXPECT_EQ(m_board->Board().Byte(SADDR_EMERGENCY), 1);
}

TEST_F(DirectWriteReadsFirst, AThresholdWhoseReadFailedIsReadAgainBeforeAWriteCarriesIt) {
  // Every try of the first MIN read goes unanswered.
  m_board->LoseReads(SADDR_THRESHOLD_MIN, kDirectTries);
  m_answer = [](const plat::MessageBoxCall&) { return plat::IDRETRY; };
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty() && theApp.m_linkState == LINK_DIRECT_ACTIVE; }));
    EXPECT_EQ(m_boxes[0].text, "NO ANSWER");
    EXPECT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MIN) == "77"; }, 10000));
    dlg.SetDlgItemText(IDC_TV_MAX, "200");
    Click(dlg, IDC_TV_WRITE);
  });
  EXPECT_EQ(m_board->Board().Word(SADDR_THRESHOLD_MAX), 200);
  EXPECT_EQ(m_board->Board().Word(SADDR_THRESHOLD_MIN), 77);
}

}  // namespace
