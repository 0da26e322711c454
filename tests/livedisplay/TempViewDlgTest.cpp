// The live display against simulated devices on pseudo-terminals, offscreen.
#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdlib>
#include <set>

#include "CMainFrame.h"
#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "LiveDisplayFixture.h"
#include "PictureChecks.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "TerminalResources.h"
#include "profile/PrivateProfile.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/TemperatureConversions.h"
#include "registry/RegistryStore.h"
#include "sync/TimeScale.h"
#include "ui/Resources.h"

namespace {

// 0x3A is 58, the word the dialog asks for first; tests compare this frame with a request to tell
// a fresh start from continued polling.
const RecordingDevice::Frame kReadSensorType = {0xC0, 0x00, 0x3A, 0x05};
const RecordingDevice::Frame kReadAction = {0xC0, 0x00, 0x08};

double Number(const QString& text) { return text.toDouble(); }

sim::SimFaults Silent() {
  sim::SimFaults faults;
  faults.silent = true;
  return faults;
}

}  // namespace

TEST_F(LiveDisplayTest, ResistiveBoardShowsReadingGaugeLampAndDeviceData) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  // The reading never depends on the user's number format.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  CTempViewDlg dlg;
  // Collects distinct colours: the wait needs four of them, and the comparison after the dialog
  // rules out a fifth.
  std::set<long> lamp;
  const int result = RunDialog(dlg, [&] {
    // A whole batch has been answered once the serial number is there.
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), "21.5");
    EXPECT_EQ(theApp.m_linkState, LINK_LIBRARY_ACTIVE);
    const GaugeState gauge = Gauge(dlg);
    EXPECT_DOUBLE_EQ(gauge.value, 21.5);
    EXPECT_DOUBLE_EQ(gauge.lower, -60.0);
    EXPECT_DOUBLE_EQ(gauge.upper, 310.0);
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), "RTD");
    EXPECT_EQ(Caption(dlg, IDC_TV_OUTPUT), "NPN");
    EXPECT_EQ(Caption(dlg, IDC_TV_ALARM), "OFF");
    EXPECT_EQ(Caption(dlg, IDC_TV_LOT), "12");
    EXPECT_NEAR(Number(dlg.GetDlgItemText(IDC_TV_MIN)), 20.0, 0.15);
    EXPECT_NEAR(Number(dlg.GetDlgItemText(IDC_TV_MAX)), 80.0, 0.15);
    EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 0);

    // The lamp steps through its four greens with the replies.
    EXPECT_TRUE(WaitFor([&] {
      lamp.insert(Lamp(dlg));
      return lamp.size() >= 4;
    }));

    // The reading follows the device.
    device.SetTemperature(25.0);
    EXPECT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "25.0"; }));
    device.SetTemperature(90.0);
    EXPECT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_ALARM) == "ON"; }));
    Click(dlg, IDC_TV_EXIT);
  });
  // The default locale belongs to the whole process. A failed ASSERT inside the lambda returns
  // from the lambda alone, so this line is still reached and later tests start with the C locale.
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Lamp(dlg), 0x002800);
  // The live display leaves the library link closed.
  EXPECT_FALSE(g_serialLink.IsActive());
  EXPECT_EQ(lamp, (std::set<long>{0x002800, 0x005000, 0x00A000, 0x00FF00}));
}

namespace {

// The value of word 48 that makes the display offset `degrees`: a count on the board's line A
// (resistive boards: words 10/12 with R1/R2; thermocouple boards: words 20/22 with 0 and 212 ohm)
// whose Pt100 reading is that temperature, with both 7-bit groups non-zero.
uint16_t DisplayOffsetWord(const MemoryImage& memory, int family, double degrees) {
  const CalibrationLine line =
      family == FAMILY_RESISTIVE ? CalibrationLine::LineA(memory)
                                 : CalibrationLine(memory[EE_CAL_20 / 2], 0.0, memory[EE_CAL_22 / 2], 212.0);
  // 129 is 1 * 128 + 1, the smallest count with both groups non-zero; the remainder test then
  // drops counts such as 256, whose lower group is zero. Stopping before EE_NO_DISPLAY_OFFSET
  // keeps the value that means no offset out of the results.
  for (uint16_t n = 129; n < EE_NO_DISPLAY_OFFSET; ++n) {
    if (n % 128 != 0 && Pt100OhmToCelsius(line.Value(n), 1) == degrees) return n;
  }
  // Non-fatal, because a fatal assertion needs a function returning void: the test is marked
  // failed and goes on with the no-offset word.
  ADD_FAILURE() << "no count gives " << degrees;
  return EE_NO_DISPLAY_OFFSET;
}

struct Reading {
  QString value, min, max;
  double gauge;
};

}  // namespace

// ---- thermocouple boards -------------------------------------------------------------------------

struct TcCase {
  const char* name;
  int family;
  double degrees;
  double offset;
  const char* value;  // the LCD
  // Not rounded as the LCD text is: 451.6 with offset 2 gives 453.6 here and "454" there.
  double gauge;
  const char* min;
  const char* max;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const TcCase& c, std::ostream* os) { *os << c.name; }

class LiveDisplayThermocouple : public LiveDisplayTest, public testing::WithParamInterface<TcCase> {};

TEST_P(LiveDisplayThermocouple, ShowsWholeDegreesWithinTheTypesRange) {
  const TcCase& c = GetParam();
  sim::SimKelvastD& device = StartKelvastD(c.family, c.degrees);
  // Written before the dialog opens, so the first batch already converts with it. The word depends
  // on the board's own calibration, hence the lookup in its memory.
  if (c.offset != 0)
    device.SetWord(EE_DISPLAY_OFFSET, DisplayOffsetWord(device.Memory(), c.family, c.offset));
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), c.value);
    const GaugeState gauge = Gauge(dlg);
    EXPECT_NEAR(gauge.value, c.gauge, 0.05);
    EXPECT_DOUBLE_EQ(gauge.lower, 0.0);
    EXPECT_DOUBLE_EQ(gauge.upper, c.family == FAMILY_TC_K ? 1200.0 : 850.0);
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), c.family == FAMILY_TC_K ? "TC K" : "TC J");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MIN), c.min);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MAX), c.max);
    // The hidden thermocouple list follows the board's type.
    EXPECT_EQ(dlg.Combo(IDC_TV_TC_TYPE).GetCurSel(), c.family - 1);
  });
}

// The two K cases at the top pin the end of the range: 1200.0 is still shown, while 1200.1 gives
// dashes and a gauge at 0. With an offset of 2 the reading and both thresholds move together:
// 300.0 becomes 302, and 100 and 300 become 102 and 302.
INSTANTIATE_TEST_SUITE_P(
    Boards, LiveDisplayThermocouple,
    testing::Values(TcCase{"K1200_0", FAMILY_TC_K, 1200.0, 0, "1200", 1200.0, "100", "300"},
                    TcCase{"K1200_1", FAMILY_TC_K, 1200.1, 0, "---", 0.0, "100", "300"},
                    TcCase{"K451_6Offset2", FAMILY_TC_K, 451.6, 2, "454", 453.6, "102", "302"},
                    TcCase{"J300Offset2", FAMILY_TC_J, 300.0, 2, "302", 302.0, "102", "302"}),
    [](const testing::TestParamInfo<TcCase>& info) { return std::string(info.param.name); });

// ---- resistive boards ----------------------------------------------------------------------------

TEST_F(LiveDisplayTest, DisplayOffsetIsAddedToReadingAndThresholds) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 37.2);
  // Opens a new dialog for each reading, so words and settings changed between calls are read
  // afresh. If the wait fails, the ASSERT leaves the inner lambda early and the caller gets empty
  // texts and a zero gauge.
  auto read = [&] {
    Reading r{};
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      r = {Caption(dlg, IDC_TV_VALUE), dlg.GetDlgItemText(IDC_TV_MIN), dlg.GetDlgItemText(IDC_TV_MAX),
           Gauge(dlg).value};
    });
    return r;
  };
  const Reading plain = read();
  EXPECT_EQ(plain.value, "37.2");
  device.SetWord(EE_DISPLAY_OFFSET, DisplayOffsetWord(device.Memory(), FAMILY_RESISTIVE, 2.0));
  const Reading offset = read();
  EXPECT_EQ(offset.value, "39.2");
  // Gauge and thresholds have to move by the same 2.0 as the LCD, which goes from 37.2 to 39.2;
  // the tolerance leaves room for floating-point error and nothing more.
  EXPECT_NEAR(offset.gauge, plain.gauge + 2.0, 1e-9);
  EXPECT_NEAR(Number(offset.min), Number(plain.min) + 2.0, 1e-9);
  EXPECT_NEAR(Number(offset.max), Number(plain.max) + 2.0, 1e-9);

  // The resistance offset of ZYL.INI goes into every resistance: 0.39 ohm is about 1 degC here.
  device.SetWord(EE_DISPLAY_OFFSET, EE_NO_DISPLAY_OFFSET);
  // The display offset has just been taken away again, so the shift measured below comes from the
  // resistance offset alone.
  ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "OFFSET_EST", "0.39", g_configFile));
  const Reading resistance = read();
  EXPECT_NEAR(Number(resistance.value), Number(plain.value) + 1.0, 0.15);
  EXPECT_NEAR(Number(resistance.min), Number(plain.min) + 1.0, 0.15);
}

TEST_F(LiveDisplayTest, LineWithoutSpanShowsDashesAndGaugeAtLowEnd) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  // Both points of line A now have the same count, so the line has no slope and no resistance can
  // be worked out from a reading.
  device.SetWord(EE_CAL_12, device.Word(EE_CAL_10));
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    // Through further batches too.
    const size_t seen = Requests().Count();
    // Twenty-four more requests are two batches of twelve, enough to show that a reading that
    // cannot be converted does not stop the polling.
    ASSERT_TRUE(WaitFor([&] { return Requests().Count() >= seen + 24; }));
    EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), "---");
    EXPECT_DOUBLE_EQ(Gauge(dlg).value, -60.0);
    EXPECT_EQ(theApp.m_linkState, LINK_LIBRARY_ACTIVE);
  });
}

// ---- sensor types the program does not know -----------------------------------------------------

TEST_F(LiveDisplayTest, UnknownSensorTypeAtTheStartGivesTheBoxAndNothingMore) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  device.SetWord(EE_SENSOR_TYPE, 7);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].text, "UNKNOWN SENSOR");
    EXPECT_EQ(m_boxes[0].caption, "SENSOR TYPE");
    EXPECT_EQ(m_boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONEXCLAMATION);
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), "---");
    // Nothing further is asked of the device.
    EXPECT_FALSE(WaitFor([&] { return Requests().Count() > 1; }, 1500));
  });
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(Requests().FrameAt(0), kReadSensorType);
}

TEST_F(LiveDisplayTest, UnknownSensorTypeWhilePollingShowsDashesOnly) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    // The type changes once polling is under way, which sets this test apart from the one before:
    // here the dialog shows dashes and raises no box.
    device.SetWord(EE_SENSOR_TYPE, 7);
    const size_t changed = Requests().Count();
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SENSOR) == "---"; }));
    EXPECT_EQ(dlg.SensorType(), -1);
    // The batches go on, channel 2 now the main channel: it is asked right before the status.
    EXPECT_TRUE(WaitFor([&] {
      // Looks at status requests after the change. The condition `status > 0` ends the search at
      // -1 and also keeps the index of the preceding frame from going below zero.
      for (long status = Requests().Find({0x83}, changed); status > 0;
           status = Requests().Find({0x83}, status + 1))
        if (Requests().FrameAt(size_t(status) - 1).at(0) == 0x82) return true;
      return false;
    }));
  });
  EXPECT_TRUE(m_boxes.empty());
}

// ---- a Kelvast(T) over the direct link -----------------------------------------------------------

TEST_F(LiveDisplayTest, KelvastTAnswersOverTheDirectLink) {
  // A Pt100 device at 15.0 degC, below its lower threshold: the flag byte is 0x48 (alarm,
  // resistive sensor, output clear). The Kelvast(D) side stays silent: the device ignores 9600 baud.
  sim::SimKelvastT& device = StartKelvastT(true, 15.0);
  // Checks the starting state first: with other flags from the simulator, the captions and list
  // entries expected below would not apply.
  ASSERT_EQ(device.StatusFlags(), 0x48);
  CTempViewDlg dlg;
  const int result = RunDialog(dlg, [&] {
    // The longer limit covers the failed attempt at the library link, which comes before the
    // direct link is tried.
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 20000));
    EXPECT_EQ(theApp.m_linkState, LINK_DIRECT_ACTIVE);
    EXPECT_FALSE(g_serialLink.IsActive());
    // Values over this link appear in tenths: 15.0 degC reads 150, and the thresholds of 20 and
    // 100 degC read 200 and 1000. The gauge takes the same numbers while keeping its -60 to 310
    // scale.
    EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), "150");
    EXPECT_EQ(Caption(dlg, IDC_TV_ALARM), "ON");
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), "RTD");
    EXPECT_EQ(Caption(dlg, IDC_TV_OUTPUT), "PNP");
    const GaugeState gauge = Gauge(dlg);
    EXPECT_DOUBLE_EQ(gauge.value, 150.0);
    EXPECT_DOUBLE_EQ(gauge.lower, -60.0);
    EXPECT_DOUBLE_EQ(gauge.upper, 310.0);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MAX), "1000");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MIN), "200");
    EXPECT_EQ(Caption(dlg, IDC_TV_LOT), "12");
    EXPECT_EQ(theApp.m_firmwareRelease, 23);
    // The lists show what the flags say: action flag clear, emergency flag clear, hold clear.
    EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 1);
    EXPECT_EQ(dlg.Combo(IDC_TV_EMERGENCY).GetCurSel(), 0);
    EXPECT_EQ(dlg.Combo(IDC_TV_HOLD).GetCurSel(), 0);
    // Every tick polls the status.
    device.SetTemperature(40.0);
    // 40.0 lies between the thresholds, so the alarm has to clear. Both captions are tested in one
    // condition, so they must agree at the same moment.
    EXPECT_TRUE(
        WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "400" && Caption(dlg, IDC_TV_ALARM) == "OFF"; }));
    Click(dlg, IDC_TV_EXIT);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LiveDisplayTest, DirectPortThatDoesNotOpenIsTriedAgainAtEachTick) {
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    // No port at all: the library link fails at once, the direct port does not open.
    ASSERT_TRUE(WaitFor([&] { return theApp.m_linkState == LINK_OPEN_DIRECT; }));
    // The state has to hold for a full second. The device started next is then answered to without
    // the dialog being reopened, which shows that the tries go on.
    EXPECT_FALSE(WaitFor([&] { return theApp.m_linkState != LINK_OPEN_DIRECT; }, 1000));
    StartKelvastT(true, 21.5);
    EXPECT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "215"; }));
    EXPECT_EQ(theApp.m_linkState, LINK_DIRECT_ACTIVE);
  });
  EXPECT_TRUE(m_boxes.empty());
}

// The Kelvast(T)'s adapter is pulled while the display polls it and put back under the same port
// name before Retry: the direct port is opened again and the polling goes on.
TEST_F(LiveDisplayTest, KelvastTRetryAfterAHangUpOpensTheDirectPortAgain) {
  StartKelvastT(true, 15.0);
  size_t raisedAtRetry = 0;
  m_answer = [&](const plat::MessageBoxCall& call) {
    // Once more than one box is on record the answer is Cancel, so a reopening that fails ends the
    // test instead of looping.
    if (call.text != "NO ANSWER" || m_boxes.size() > 1) return plat::IDCANCEL;
    StartKelvastT(true, 40.0);
    // Counted after the device is back and before Retry is returned, so one further RTS is the
    // reopening's.
    raisedAtRetry = m_watch.RtsTimes().size();
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "150"; }, 20000));
    Port().Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 20000));
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "400"; }, 20000));
    // The port was opened again, RTS raised and the device's wake-up time given before it was asked.
    ASSERT_EQ(m_watch.RtsTimes().size(), raisedAtRetry + 1);
    // TimeAt() returns a zero time point for an index not recorded, so an empty record has to be
    // caught before the subtraction.
    ASSERT_GT(Requests().Count(), 0u);
    EXPECT_GE(Requests().TimeAt(0) - m_watch.RtsTimes().back(), std::chrono::milliseconds(22));
    Click(dlg, IDC_TV_EXIT);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(LiveDisplayTest, SilentKelvastTGivesTheRetryBoxAndCancelEnds) {
  StartKelvastT(true, 21.5);
  Port().SetFaults(Silent());
  CTempViewDlg dlg;
  // No exit click here: the dialog has to go by itself after the box. That ending gives -1, where
  // an exit click gives 0.
  const int result = RunDialog(dlg, [&] { WaitFor([&] { return !dlg.isVisible(); }, 20000); });
  EXPECT_EQ(result, -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER");
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONSTOP);
}

// ---- failures on the library link --------------------------------------------------------------

class LiveDisplayFailure : public LiveDisplayTest, public testing::WithParamInterface<int> {};

TEST_P(LiveDisplayFailure, RetryRestartsFromTheSensorTypeCancelEnds) {
  const int answer = GetParam();
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  size_t atRetry = 0;
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (call.text != "NO ANSWER") return plat::IDCANCEL;
    // The device is mended while the box is still up, before the answer is returned, so Retry
    // meets a working device. The new temperature tells a fresh reading from the old 21.5.
    Port().SetFaults({});
    device.SetTemperature(30.0);
    // Requests are numbered from 0, so the count now is the index of the first request after
    // Retry.
    atRetry = Requests().Count();
    return answer;
  };
  CTempViewDlg dlg;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    Port().SetFaults(Silent());
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONSTOP);
    EXPECT_EQ(Lamp(dlg), 0x002800);
    // After Cancel the dialog ends, so there is nothing more to wait for or click.
    if (answer != plat::IDRETRY) return;
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_VALUE) == "30.0"; }));
    EXPECT_EQ(Requests().FrameAt(atRetry), kReadSensorType);
    Click(dlg, IDC_TV_EXIT);
  });
  EXPECT_EQ(result, answer == plat::IDRETRY ? 0 : -1);
  EXPECT_EQ(m_boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Answers, LiveDisplayFailure, testing::Values(plat::IDRETRY, plat::IDCANCEL),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == plat::IDRETRY ? "Retry" : "Cancel");
                         });

// ---- openings and endings -------------------------------------------------------------------------

TEST_F(LiveDisplayTest, ExitDuringABatchThenOpenAgain) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  // A slow device, so that the exit comes while the batch is still being answered.
  sim::SimFaults slow;
  slow.answerDelayMs = 40;
  Port().SetFaults(slow);
  {
    CTempViewDlg dlg;
    const int result = RunDialog(dlg, [&] {
      // By the time the serial number shows, 14 opening requests and a batch of twelve have been
      // made, so the unsigned subtraction below cannot wrap. A remainder of 4 is four requests
      // into a later batch: a count of 30 gives 16, and 16 % 12 is 4.
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      // Word 58, word 52 and the twelve calibration words came first; then batches of twelve.
      ASSERT_TRUE(WaitFor([&] { return (Requests().Count() - 14) % 12 == 4; }));
      // A reply still waiting when the exit button is pressed is not taken, even when the loop
      // dispatches it before the dialog has gone.
      auto* block = static_cast<uint8_t*>(std::calloc(LINK_REPLY_BLOCK_SIZE, 1));
      block[0] = CMD_READ_STATUS;
      // Posted before the click, so it is already queued when the exit is handled. The callback
      // handed over with it releases the block with free, to match calloc.
      plat::PostMessage(dlg.Handle(), WM_LINK_REPLY, CMD_READ_STATUS, reinterpret_cast<plat::LPARAM>(block),
                        [](plat::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
      Click(dlg, IDC_TV_EXIT);
      // Gives the queued reply its chance to be dispatched while the dialog object still exists.
      dlg.PumpWaitingMessages();
    });
    EXPECT_EQ(result, 0);
    // A reply that was taken would have stepped the lamp on from its darkest green.
    EXPECT_EQ(Lamp(dlg), 0x002800);
  }
  const size_t second = Requests().Count();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), "RTD");
    EXPECT_EQ(Caption(dlg, IDC_TV_VALUE), "21.5");
    EXPECT_EQ(theApp.m_linkState, LINK_LIBRARY_ACTIVE);
  });
  EXPECT_EQ(Requests().FrameAt(second), kReadSensorType);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LiveDisplayTest, FirstDisplayAfterStartUpKeepsTheLinkLaterOnesReopenIt) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  // A reopening raises RTS once the port is open again; nothing else does.
  const size_t raisedAtStart = m_watch.RtsTimes().size();
  auto runOnce = [&] {
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
      Click(dlg, IDC_TV_EXIT);
    });
  };
  runOnce();
  // No RTS since the baseline: the first dialog used the link opened at start-up. The flag has to
  // be 0 afterwards, and the second run below reopens the link.
  EXPECT_EQ(m_watch.RtsTimes().size(), raisedAtStart);
  EXPECT_EQ(theApp.m_skipReconnect, 0);
  EXPECT_FALSE(g_serialLink.IsActive());

  // The next one opens the link again, gives the device its time before and after RTS, and only
  // then asks.
  plat::TimeScale::Set(0.2);  // 1250 ms -> 250 ms, 2500 ms -> 500 ms
  const size_t before = Requests().Count();
  // Taken before the dialog is created, so the measured time includes the full first wait. The
  // limits of 240 and 490 ms leave 10 ms of slack under the scaled waits of 250 and 500 ms.
  const auto opened = std::chrono::steady_clock::now();
  runOnce();
  ASSERT_EQ(m_watch.RtsTimes().size(), raisedAtStart + 1);
  const auto rts = m_watch.RtsTimes().back();
  using std::chrono::milliseconds;
  EXPECT_GE(rts - opened, milliseconds(240));
  EXPECT_GE(Requests().TimeAt(before) - rts, milliseconds(490));
  EXPECT_EQ(Requests().FrameAt(before), kReadSensorType);
}

TEST_F(LiveDisplayTest, TheFramesTemperaturesDisplayCommandRunsIt) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  RegisterTerminalResources();
  g_extendedMode = 0;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MENU_ORDINARY));
  frame.show();
  QString shown;
  QTimer watch;
  // trigger() below does not return until the dialog has ended, so the checks run from this timer
  // inside the dialog's own event loop.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    // No modal widget yet, or one of another class, gives null; the next tick looks again.
    auto* dlg = dynamic_cast<CTempViewDlg*>(QApplication::activeModalWidget());
    if (dlg == nullptr || !dlg->isVisible()) return;
    // Stopped first, so that no further tick can enter this handler while it waits or clicks.
    watch.stop();
    EXPECT_TRUE(WaitFor([&] { return Caption(*dlg, IDC_TV_SERIAL) == "165"; }));
    shown = Caption(*dlg, IDC_TV_VALUE);
    Click(*dlg, IDC_TV_EXIT);
  });
  watch.start(10);
  frame.MenuAction(ID_TEMP_DISPLAY)->trigger();  // returns when the live display has ended
  EXPECT_EQ(shown, "21.5");
}

struct StartMessageCase {
  const char* name;
  uint8_t language;
  int text;
  int answer;
  bool remembered;
};

void PrintTo(const StartMessageCase& c, std::ostream* os) { *os << c.name; }

class LiveDisplayStartMessage : public LiveDisplayTest,
                                public testing::WithParamInterface<StartMessageCase> {};

TEST_P(LiveDisplayStartMessage, CancelMeansDoNotShowAgain) {
  const StartMessageCase& c = GetParam();
  g_languageIndex = c.language;
  // 0 lets the start message appear; Cancel is expected to turn it into 1.
  theApp.m_startMessage = 0;
  m_answer = [&](const plat::MessageBoxCall&) { return c.answer; };
  CTempViewDlg dlg;
  RunDialog(dlg, [] {});
  ASSERT_FALSE(m_boxes.empty());
  EXPECT_EQ(m_boxes[0].text, plat::Resources::LoadString(c.text));
  EXPECT_EQ(m_boxes[0].style, plat::MB_OKCANCEL | plat::MB_ICONQUESTION);
  EXPECT_EQ(theApp.m_startMessage, c.remembered ? 1 : 0);
  const auto stored = plat::RegistryStore().GetDword(
      plat::RegistryStore::AppKey("BRUNVELT Kelvast", "Tarvion", "Param"), "StartMessage");
  // After OK there must be no stored value at all. The default of 1 in the next check then lets it
  // pass, so that check judges the value only where one was written.
  EXPECT_EQ(stored.has_value(), c.remembered);
  EXPECT_EQ(stored.value_or(1u), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LiveDisplayStartMessage,
    testing::Values(StartMessageCase{"ItalianOk", 0, IDS_CONNECT_WARNING_ITA, plat::IDOK, false},
                    StartMessageCase{"EnglishCancel", 1, IDS_CONNECT_WARNING_OTHER, plat::IDCANCEL, true}),
    [](const testing::TestParamInfo<StartMessageCase>& info) { return std::string(info.param.name); });

// ---- how it looks ---------------------------------------------------------------------------------

class LiveDisplayLook : public LiveDisplayTest, public testing::WithParamInterface<const char*> {};

TEST_P(LiveDisplayLook, DemoDeviceInTheShippedLanguage) {
  const std::string language = GetParam();
  const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
  // A missing window title, S1, is taken as a language file without these texts, and the test is
  // skipped instead of failed.
  if (plat::GetPrivateProfileString("VIS_TEMP", "S1", "", 100, file).empty())
    GTEST_SKIP() << "no live display texts in " << file;
  g_languageFile = file;
  g_languageIndex = language == "ITA" ? 0 : 1;
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
    EXPECT_EQ(dlg.GetWindowText(), Lang("VIS_TEMP", "S1"));
    EXPECT_EQ(Caption(dlg, IDC_TV_SENSOR), Lang("VIS_TEMP", "S6"));
    EXPECT_EQ(Caption(dlg, IDC_TV_EXIT), Lang("VIS_TEMP", "S13"));
    SaveScreenshot(dlg, QString::fromStdString("livedisplay-" + language + ".png"));
    // The picture: lit green segments in the LCD field, a drawn gauge.
    const QImage shot = dlg.grab().toImage();
    const QRect lcd = dlg.GetDlgItem(IDC_TV_VALUE)->geometry();
    // More than 20 pixels near the segment green and more than 8 colours tell a drawn picture from
    // an empty field without fixing the exact rendering.
    EXPECT_GT(PixelsNear(shot, lcd, QColor(0, 198, 0), 120), 20) << "no lit segments";
    EXPECT_GT(DistinctColours(shot, dlg.GetDlgItem(IDC_TV_GAUGE)->geometry()), 8) << "no gauge";
  });
}

INSTANTIATE_TEST_SUITE_P(Languages, LiveDisplayLook, testing::Values("ITA", "ING"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

TEST(LiveDisplayTexts, EveryLanguageFileCarriesThem) {
  // S3 is not in the list, so a file without it passes.
  const char* const keys[] = {"S1",  "S2",  "S4",  "S5",  "S6",  "S7",  "S8",  "S9",  "S10", "S11",
                              "S12", "S13", "S14", "S15", "S16", "S17", "S18", "S19", "S20", "S21",
                              "S22", "S23", "S24", "S25", "S26", "S27", "s28", "s29", "s30", "S31"};
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    SCOPED_TRACE(language);
    const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
    auto text = [&](const char* key) {
      // The empty default makes a missing key and an empty text look the same, and both fail.
      return plat::GetPrivateProfileString("VIS_TEMP", key, "", 100, file);
    };
    for (const char* key : keys) EXPECT_FALSE(text(key).empty()) << key;
    // A Kelvast(T)'s flags select list entries by their texts.
    EXPECT_NE(text("S19"), text("S20"));
    EXPECT_NE(text("s29"), text("s30"));
  }
}
