// The earlier build's live display against simulated devices: the library link only, opening with
// the option word (52), the Retry/Cancel box for every failure, and closings that drop what is
// queued but leave the link open.
#include <QTimer>
#include <QtTest/QTest>
#include <cstdlib>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "PictureChecks.h"
#include "TempViewIds.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"

namespace {

const RecordingDevice::Frame kReadFlags = {0xC0, 0x00, 0x34};
const RecordingDevice::Frame kReadSensorType = {0xC0, 0x00, 0x3A};

sim::SimFaults Silent() {
  sim::SimFaults faults;
  faults.silent = true;
  return faults;
}

size_t CountOf(RecordingDevice& requests, const RecordingDevice::Frame& prefix) {
  size_t n = 0;
  for (long i = requests.Find(prefix); i >= 0; i = requests.Find(prefix, static_cast<size_t>(i) + 1)) ++n;
  return n;
}

bool RtsRaised() {
  plat::SerialPort* port = g_serialLink.retHandleCommDevice();
  bool rts = false, dtr = false;
  return port != nullptr && port->GetModemControl(&rts, &dtr) == 0 && rts;
}

class EarlierLiveDisplayTest : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    // As the earlier build's start-up sets it.
    g_deviceLink.SetSendsPerCommand(3);
  }
  void TearDown() override {
    g_deviceLink.SetSendsPerCommand(CDeviceLink::kDefaultSendsPerCommand);
    LiveDisplayTest::TearDown();
  }
  static int Selection(CTempViewDlg& dlg, int id) { return dlg.Combo(id).GetCurSel(); }
};

TEST_F(EarlierLiveDisplayTest, OpensWithTheOptionWordThenReadsAndPollsAsOverTheLibraryLink) {
  struct Case {
    uint16_t flags;
    int emergency, hold;
  };
  for (const Case& c : {Case{278, 1, 0}, Case{1, 0, 1}, Case{22, 0, 0}}) {
    SCOPED_TRACE(c.flags);
    sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    device.SetWord(52, c.flags);
    OpenLinkAsAtStartUp();
    const size_t raised = m_watch.RtsTimes().size();
    CTempViewDlg dlg;
    const int result = RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      EXPECT_EQ(Selection(dlg, IDC_TV_EMERGENCY), c.emergency);
      EXPECT_EQ(Selection(dlg, IDC_TV_HOLD), c.hold);
      EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), "21.5");
      if (c.flags == 278) {
        // The picture: lit segments in the LCD field, a drawn gauge, every button captioned.
        const QImage shot = SaveScreenshot(dlg, "earlier-livedisplay.png");
        EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *dlg.GetDlgItem(IDC_TV_VALUE)), QColor(0, 198, 0), 120), 20)
            << "no lit segments";
        EXPECT_GT(DistinctColours(shot, AreaIn(dlg, *dlg.GetDlgItem(IDC_TV_GAUGE))), 8) << "no gauge";
        const QStringList blank = BlankButtons(dlg, shot);
        EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
      }
      Click(dlg, IDC_TV_EXIT);
    });
    EXPECT_EQ(result, 0);
    ASSERT_GE(Requests().Count(), 2u);
    EXPECT_EQ(Requests().Find(kReadFlags), 0);
    EXPECT_EQ(Requests().Find(kReadSensorType), 1);
    EXPECT_EQ(CountOf(Requests(), kReadFlags), 1u);
    // The link was used as it stood: not reopened, and still open with RTS raised.
    EXPECT_EQ(m_watch.RtsTimes().size(), raised);
    EXPECT_TRUE(g_serialLink.IsActive());
    EXPECT_TRUE(RtsRaised());
    EXPECT_TRUE(m_boxes.empty());
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(EarlierLiveDisplayTest, AnUnknownEmergencyGroupShowsNoEntryAndIsWrittenBackUnchanged) {
  struct Case {
    uint16_t stored;  // word 52 as the board holds it (14 bits)
    int hold;         // hold-status list as the user leaves it
    uint16_t written;
  };
  // An erased word, and a group no list entry stands for; the hold code follows the list.
  for (const Case& c : {Case{0x3FFF, 1, 0x3F01}, Case{5 * 256 + 22, 0, 5 * 256 + 22}}) {
    SCOPED_TRACE(c.stored);
    sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    device.SetWord(52, c.stored);
    OpenLinkAsAtStartUp();
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      EXPECT_EQ(Selection(dlg, IDC_TV_EMERGENCY), -1);
      dlg.Combo(IDC_TV_HOLD).SetCurSel(c.hold);
      const size_t start = Requests().Count();
      Click(dlg, IDC_TV_WRITE);
      ASSERT_TRUE(WaitFor([&] { return Requests().Find({0xC1 + 52}, start) >= 0; }));
      ASSERT_TRUE(WaitFor([&] { return dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); }));
      Click(dlg, IDC_TV_EXIT);
    });
    EXPECT_EQ(device.Word(52), c.written);
    EXPECT_TRUE(m_boxes.empty());
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(EarlierLiveDisplayTest, SilentDeviceGivesTheRetryBoxNeverTheDirectLink) {
  struct Case {
    int answer;
    int result;
  };
  for (const Case& c : {Case{plat::IDCANCEL, -1}, Case{plat::IDRETRY, 0}}) {
    SCOPED_TRACE(c.answer);
    m_boxes.clear();
    sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    // Both lists at their second entry.
    device.SetWord(52, 257);
    const uint16_t maxBefore = device.Word(EE_THRESHOLD_MAX);
    OpenLinkAsAtStartUp();
    Port().SetFaults(Silent());
    size_t flagsSent = 0, flagsBeforeWrite = 0;
    m_answer = [&](const plat::MessageBoxCall&) {
      flagsSent = CountOf(Requests(), kReadFlags);
      Port().SetFaults({});
      return c.answer;
    };
    CTempViewDlg dlg;
    const int result = RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      if (c.answer == plat::IDCANCEL) {
        ASSERT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
        return;
      }
      // Retry asks the sensor type first; the option word comes with the calibration words, so
      // the lists show what the board holds and a write of MAX alone keeps it.
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      EXPECT_EQ(Selection(dlg, IDC_TV_EMERGENCY), 1);
      EXPECT_EQ(Selection(dlg, IDC_TV_HOLD), 1);
      dlg.SetDlgItemText(IDC_TV_MAX, "90.0");
      const size_t start = Requests().Count();
      flagsBeforeWrite = CountOf(Requests(), kReadFlags);
      Click(dlg, IDC_TV_WRITE);
      ASSERT_TRUE(WaitFor([&] { return Requests().Find({0xC1 + 52}, start) >= 0; }));
      ASSERT_TRUE(WaitFor([&] { return dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); }));
      Click(dlg, IDC_TV_EXIT);
    });
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "NO ANSWER");
    EXPECT_EQ(m_boxes[0].style, unsigned(plat::MB_RETRYCANCEL | plat::MB_ICONSTOP));
    // Three sends of the option word, and nothing else tried: the port stays the library link's.
    EXPECT_EQ(flagsSent, 3u);
    if (c.answer == plat::IDRETRY) {
      EXPECT_EQ(Requests().Find(kReadSensorType), 3);
      // (The write reads it again before its first word, as it reads every word it carries over.)
      EXPECT_EQ(flagsBeforeWrite, 4u);
      EXPECT_NE(device.Word(EE_THRESHOLD_MAX), maxBefore);
      EXPECT_EQ(device.Word(52), 257);
    }
    EXPECT_TRUE(g_serialLink.IsActive());
    EXPECT_EQ(g_serialLink.retHandleCommDevice()->ComNumber(), 1);
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(EarlierLiveDisplayTest, ClosingDropsWhatIsQueuedAndTheNextDisplayStartsAtOnce) {
  struct Case {
    const char* way;
    int result;
    std::function<void(CTempViewDlg&)> close;
  };
  const Case cases[] = {
      {"exit", 0, [](CTempViewDlg& d) { Click(d, IDC_TV_EXIT); }},
      {"Esc", -2, [](CTempViewDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
      {"close box", -1, [](CTempViewDlg& d) { d.close(); }},
  };
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  const size_t raised = m_watch.RtsTimes().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // A slow device, so that the closing comes while a batch is still queued.
    sim::SimFaults slow;
    slow.answerDelayMs = 40;
    Port().SetFaults(slow);
    const size_t start = Requests().Count();
    CTempViewDlg dlg;
    const int result = RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      ASSERT_TRUE(WaitFor([&] { return (Requests().Count() - start - 14) % 12 == 4; }));
      c.close(dlg);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Requests().Find(kReadFlags, start), static_cast<long>(start));
    // What was still queued does not go out.
    const size_t atClose = Requests().Count();
    EXPECT_FALSE(WaitFor([&] { return Requests().Count() > atClose + 1; }, 1000));
    EXPECT_TRUE(g_serialLink.IsActive());
    EXPECT_TRUE(RtsRaised());
    EXPECT_EQ(m_watch.RtsTimes().size(), raised);
    EXPECT_TRUE(m_boxes.empty());
  }
}

}  // namespace
