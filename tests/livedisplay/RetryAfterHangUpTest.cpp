// The live display's Retry after the port hung up: the USB adapter is pulled while the display
// polls and put back under the same port name before the user presses Retry. Built into the live
// display's tests of both programs; the earlier build's run names its suite apart.
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TempViewIds.h"

#ifndef KELVAST_RETRY_SUITE
#define KELVAST_RETRY_SUITE LiveDisplayRetryTest
#endif

namespace {
const RecordingDevice::Frame kReadSensorType = {0xC0, 0x00, 0x3A, 0x05};

class KELVAST_RETRY_SUITE : public LiveDisplayTest {};
}  // namespace

TEST_F(KELVAST_RETRY_SUITE, AfterAHangUpReopensThePortAndPollingGoesOn) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  size_t raisedAtRetry = 0;
  int boxes = 0;
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (call.text != "NO ANSWER" || ++boxes > 1) return plat::IDCANCEL;
    EXPECT_TRUE(g_serialLink.HasHungUp());
    // Put back: the device answers again on the same port name, through a new pseudo-terminal.
    StartKelvastD(FAMILY_RESISTIVE, 30.0);
    raisedAtRetry = m_watch.RtsTimes().size();
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    Port().Stop();  // pulled out while the display polls
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "30.0"; }));
    // The port was opened again and given the device's waits before the sensor type was asked.
    ASSERT_EQ(m_watch.RtsTimes().size(), raisedAtRetry + 1);
    EXPECT_GE(Requests().TimeAt(0) - m_watch.RtsTimes().back(), std::chrono::milliseconds(24));
    EXPECT_EQ(Requests().FrameAt(0), kReadSensorType);
    // The polling goes on: a batch after the first one is answered too.
    const size_t asked = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= asked + 24; }));
    Click(dlg, IDC_TV_EXIT);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m_boxes.size(), 1u);
}
