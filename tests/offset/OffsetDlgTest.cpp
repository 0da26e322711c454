// The offset dialog against a simulated Kelvast(D), offscreen: the offset reaches word 48 and the
// thresholds keep their displayed values, the reading then shows the temperature asked, nothing is
// written before the calibration is read or from a refused entry, a write cut in the middle is
// sent again whole, another board on the port gets nothing of the first, a silent device gives
// the Retry/Cancel box, a window or program closed under a write lets it end first.
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>
#include <vector>

#include "CMainFrame.h"
#include "COffsetDlg.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "OtherBoards.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/BoardCalibration.h"
#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"

namespace {

int16_t Value(const sim::SimKelvastD& device, uint8_t word) {
  const uint16_t w = device.Word(word);
  return g_valueCodec.Decode16(static_cast<uint16_t>((w / 128) << 8 | (w % 128)));
}

// The words written since request `from`, in order.
std::vector<int> WrittenWords(const RecordingDevice& requests, size_t from = 0) {
  std::vector<int> words;
  for (size_t i = from; i < requests.Count(); ++i) {
    const RecordingDevice::Frame f = requests.FrameAt(i);
    if (!f.empty() && f[0] > 0xC0) words.push_back(f[0] - 0xC1);
  }
  return words;
}

// The Pt100 curve of IEC 60751 (R0 = 100 ohm, A = 3.9083e-3, B = -5.775e-7, C = -4.183e-12),
// written out here so that the expected values do not come from the conversions under test.
double CurveOhms(double t) {
  const double a = 3.9083e-3, b = -5.775e-7, c = t < 0 ? -4.183e-12 : 0.0;
  return 100.0 * (1 + a * t + b * t * t + c * (t - 100) * t * t * t);
}
double CurveDegrees(double ohms) {  // 100 ohm (0 degrees) and above
  const double a = 3.9083e-3, b = -5.775e-7;
  return (-a + std::sqrt(a * a - 4 * b * (1 - ohms / 100.0))) / (2 * b);
}

// The count a resistive threshold of `count` takes when the display offset grows by `shift`,
// worked out here from the line and the Pt100 curve (not rounded).
double MovedCount(const CalibrationLine& lineA, int16_t count, double shift) {
  const double t = CurveDegrees(lineA.Value(count));
  return (CurveOhms(t - shift) - lineA.Value(0)) / lineA.Slope();
}

}  // namespace

class OffsetDlgTest : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s12", "RANGE %.*f TO %.*f"}, {"s13", "NO ANSWER"}, {"s16", "ERROR"},
             {"s36", "OFFSET TOO LARGE"}, {"s37", "NO ENTRY"}, {"s223", "NO READING"},
             {"s225", "NOT ALL WRITTEN"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s1", "Set Offset"}, {"s3", "Desired Temperature"}, {"s4", "SET"}, {"s5", "RESET"}, {"s6", "Close"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("IMPOSTA_OFFSET", key, text, g_languageFile));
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
  // Waits for the end of a write started by IMPOSTA or RESET: `words` more writes acknowledged,
  // the buttons back.
  void WaitForWrite(COffsetDlg& dlg, size_t words) {
    ASSERT_TRUE(WaitFor([&] {
      return WrittenWords(Requests()).size() >= words && Enabled(dlg, COffsetDlg::IDC_RESET) &&
             Enabled(dlg, COffsetDlg::IDC_SET);
    }));
  }
};

TEST_F(OffsetDlgTest, SetMovesTheThresholdsByTheOffsetAndResetMovesThemBack) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  const CalibrationLine lineA = CalibrationLine::LineA(before);
  const int16_t max0 = Value(device, EE_THRESHOLD_MAX), min0 = Value(device, EE_THRESHOLD_MIN);
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    ASSERT_EQ(dlg.DisplayOffset(), 0.0);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 2.0, 'f', 1));
    Press(dlg, COffsetDlg::IDC_SET);
    // Read back from word 48: the 2 degrees asked, to the tenth the display shows; the count
    // stands for 2.0 to 2.1 degrees on the Pt100 curve.
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() > 1.5; }));
    EXPECT_EQ(dlg.DisplayOffset(), 2.0);
    const double held = CurveDegrees(lineA.Value(Value(device, EE_DISPLAY_OFFSET)));
    EXPECT_GE(held, 2.0);
    EXPECT_LT(held, 2.1);
    // Each threshold moved by the offset the board now holds, so that it shows as before.
    const double shift = dlg.DisplayOffset();
    EXPECT_NEAR(Value(device, EE_THRESHOLD_MAX), MovedCount(lineA, max0, shift), 1.0);
    EXPECT_NEAR(Value(device, EE_THRESHOLD_MIN), MovedCount(lineA, min0, shift), 1.0);
    // The polling goes on and shows the reading with the new offset.
    ASSERT_TRUE(WaitFor([&] {
      return std::abs(Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble() - (shown + dlg.DisplayOffset())) < 0.15;
    }));
    WaitForWrite(dlg, 3);
    // The picture: the reading in dark digits, both gauges drawn, every button captioned.
    const QImage shot = SaveScreenshot(dlg, "offset-dialog.png");
    EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *dlg.GetDlgItem(COffsetDlg::IDC_MAIN_VALUE)), Qt::black), 20) << "no reading";
    for (int gauge : {COffsetDlg::IDC_MAIN_GAUGE, COffsetDlg::IDC_AUX_GAUGE})
      EXPECT_GT(DistinctColours(shot, AreaIn(dlg, *dlg.GetDlgItem(gauge))), 8) << "gauge " << gauge << " not drawn";
    const QStringList blank = BlankButtons(dlg, shot);
    EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();

    // RESET takes the offset away again: the thresholds come back to where they were.
    Press(dlg, COffsetDlg::IDC_RESET);
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() < 0.5; }));
    WaitForWrite(dlg, 6);
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_NEAR(Value(device, EE_THRESHOLD_MAX), max0, 1.0);
  EXPECT_NEAR(Value(device, EE_THRESHOLD_MIN), min0, 1.0);
}

struct UnchangedCase {
  const char* name;
  int family;
  double degrees;
  uint16_t max, min;  // threshold counts, between whole degrees
};

void PrintTo(const UnchangedCase& c, std::ostream* os) { *os << c.name; }

class OffsetUnchanged : public OffsetDlgTest, public testing::WithParamInterface<UnchangedCase> {};

TEST_P(OffsetUnchanged, TenResetsLeaveTheThresholdsExactlyWhereTheyWere) {
  const UnchangedCase& c = GetParam();
  sim::SimKelvastD& device = StartKelvastD(c.family, c.degrees);
  device.SetWord(EE_THRESHOLD_MAX, c.max);
  device.SetWord(EE_THRESHOLD_MIN, c.min);
  OpenLinkAsAtStartUp();
  const uint16_t max0 = device.Word(EE_THRESHOLD_MAX), min0 = device.Word(EE_THRESHOLD_MIN);
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    for (size_t press = 1; press <= 10; ++press) {
      Press(dlg, COffsetDlg::IDC_RESET);
      WaitForWrite(dlg, 3 * press);
    }
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(WrittenWords(Requests()).size(), 30u);
  EXPECT_EQ(device.Word(EE_THRESHOLD_MAX), max0);
  EXPECT_EQ(device.Word(EE_THRESHOLD_MIN), min0);
}

INSTANTIATE_TEST_SUITE_P(Boards, OffsetUnchanged,
                         testing::Values(UnchangedCase{"Resistive", FAMILY_RESISTIVE, 21.5, 2500, 1200},
                                         UnchangedCase{"TypeK", FAMILY_TC_K, 200.0, 5555, 3333}),
                         [](const testing::TestParamInfo<UnchangedCase>& info) { return std::string(info.param.name); });

// RESET pressed before the board's calibration has been read: at once (sensor type not known) and
// while the calibration words are still coming.
class OffsetNotReady : public OffsetDlgTest, public testing::WithParamInterface<bool> {};

TEST_P(OffsetNotReady, ResetBeforeTheCalibrationIsReadWritesNothingAndPollingGoesOn) {
  const bool afterType = GetParam();
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  // Slow answers keep the calibration words coming for a while.
  sim::SimFaults slow;
  slow.answerDelayMs = 25;
  Port().SetFaults(slow);
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    if (afterType) {
      ASSERT_TRUE(WaitFor([&] { return dlg.SensorType() == FAMILY_RESISTIVE; }));
    }
    EXPECT_FALSE(dlg.ReadyToWrite());
    EXPECT_FALSE(Enabled(dlg, COffsetDlg::IDC_RESET));
    EXPECT_FALSE(Enabled(dlg, COffsetDlg::IDC_SET));
    dlg.OnReset();
    // The device then answers as usual and the dialog shows it.
    WaitForReading(dlg);
    const size_t seen = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= seen + 12; }));
    EXPECT_TRUE(Enabled(dlg, COffsetDlg::IDC_RESET));
  });
  EXPECT_TRUE(WrittenWords(Requests()).empty());
  EXPECT_EQ(device.Memory(), before);
  EXPECT_TRUE(m_boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Moments, OffsetNotReady, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WhileCalibrationComes" : "AtOnce");
                         });

TEST_F(OffsetDlgTest, AWriteCutInTheMiddleIsSentAgainWholeOnRetry) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  const CalibrationLine lineA = CalibrationLine::LineA(device.Memory());
  const int16_t max0 = Value(device, EE_THRESHOLD_MAX), min0 = Value(device, EE_THRESHOLD_MIN);
  size_t failedAt = 0;
  m_answer = [&](const plat::MessageBoxCall&) {
    failedAt = Requests().Count();
    Requests().Speak();
    return plat::IDRETRY;
  };
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 3.0, 'f', 1));
    // Word 48 gets through, then the line is cut.
    Requests().SilenceFromWrite(1);
    Press(dlg, COffsetDlg::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    WaitForWrite(dlg, 4);
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() > 2.5; }));
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER\nNOT ALL WRITTEN");
  // Retry sent the whole write again, with the values asked for.
  EXPECT_EQ(WrittenWords(Requests(), failedAt), (std::vector<int>{EE_DISPLAY_OFFSET, EE_THRESHOLD_MAX, EE_THRESHOLD_MIN}));
  // 3 degrees to the tenth: the count stands for 3.0 to 3.1 degrees on the Pt100 curve.
  const double held = CurveDegrees(lineA.Value(Value(device, EE_DISPLAY_OFFSET)));
  EXPECT_GE(held, 3.0);
  EXPECT_LT(held, 3.1);
  const double shift = dlg.DisplayOffset();
  EXPECT_NEAR(Value(device, EE_THRESHOLD_MAX), MovedCount(lineA, max0, shift), 1.0);
  EXPECT_NEAR(Value(device, EE_THRESHOLD_MIN), MovedCount(lineA, min0, shift), 1.0);
}

TEST_F(OffsetDlgTest, AWriteCutByAHangUpGoesWholeToTheDeviceOnItsPortAgain) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OpenLinkAsAtStartUp();
  size_t raisedAtRetry = 0;
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (m_boxes.size() > 1) return plat::IDCANCEL;
    EXPECT_EQ(call.text, "NO ANSWER\nNOT ALL WRITTEN");
    EXPECT_TRUE(g_serialLink.HasHungUp());
    // Put back: the board answers again on the same port name, through a new pseudo-terminal.
    StartKelvastD(FAMILY_RESISTIVE, 21.5);
    raisedAtRetry = m_watch.RtsTimes().size();
    return plat::IDRETRY;
  };
  COffsetDlg dlg;
  double wanted = 0;
  const int result = RunDialog(dlg, [&] {
    wanted = WaitForReading(dlg) + 3.0;
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(wanted, 'f', 1));
    // Word 48 gets through; the next word goes unanswered and the adapter is pulled.
    Requests().SilenceFromWrite(1);
    Press(dlg, COffsetDlg::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return !WrittenWords(Requests()).empty(); }));
    Port().Stop();
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    WaitForWrite(dlg, 3);
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() > 2.5; }));
  });
  EXPECT_EQ(result, kLeftOpen);
  ASSERT_EQ(m_boxes.size(), 1u);
  // The port was opened again, with the device's waits, before the whole write went out on it.
  ASSERT_EQ(m_watch.RtsTimes().size(), raisedAtRetry + 1);
  ASSERT_GT(Requests().Count(), 0u);
  EXPECT_GE(Requests().TimeAt(0) - m_watch.RtsTimes().back(), std::chrono::milliseconds(24));
  EXPECT_EQ(WrittenWords(Requests()), (std::vector<int>{EE_DISPLAY_OFFSET, EE_THRESHOLD_MAX, EE_THRESHOLD_MIN}));
}

struct RefusedCase {
  const char* name;
  double degrees;  // the board's temperature
  double wanted;   // entry: this much above the reading (or, with no reading, this value)
  const char* box;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class OffsetRefused : public OffsetDlgTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(OffsetRefused, SetWritesNothingSaysWhyAndPollingGoesOn) {
  const RefusedCase& c = GetParam();
  sim::SimKelvastD& device = StartKelvastD(FAMILY_TC_K, c.degrees);
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    // A whole polling batch after the calibration has been read.
    ASSERT_TRUE(WaitFor([&] { return dlg.ReadyToWrite(); }));
    const size_t ready = Requests().Count();
    ASSERT_TRUE(WaitFor([&] { return Requests().Count() >= ready + 6; }));
    bool number = false;
    const double shown = Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble(&number);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number((number ? shown : 0) + c.wanted, 'f', 0));
    Press(dlg, COffsetDlg::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    // On a thermocouple board the refused write's reply closed the batch: polling must go on.
    const size_t after = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= after + 12; }));
    EXPECT_TRUE(Enabled(dlg, COffsetDlg::IDC_SET));
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, c.box);
  EXPECT_EQ(device.Memory(), before);
}

INSTANTIATE_TEST_SUITE_P(Entries, OffsetRefused,
                         testing::Values(RefusedCase{"FiftyDegrees", 200.0, 50, "OFFSET TOO LARGE"},
                                         // Above the type-K range: the display shows no reading.
                                         RefusedCase{"NoReading", 1300.0, 20, "NO READING"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// ---- word 48 as the board reads it back ------------------------------------------------------------

struct NearestCase {
  const char* name;
  // Line A: (count, ohm) twice; an offset of +15.7 degC is read back from 15.70 to 15.79 degC,
  // whose middle (106.14 ohm) falls on count 1152, and 1152 (groups 9 and 0) would read back as
  // no offset at all.
  int count1;
  double ohm1;
  int count2;
  double ohm2;
  int answer;          // to the box that shows the offset the board can hold, when one comes
  const char* box;     // its text, or nullptr
  bool written;
  uint16_t count;      // word 48 then
};

void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.name; }

class OffsetNearest : public OffsetDlgTest, public testing::WithParamInterface<NearestCase> {};

TEST_P(OffsetNearest, AnOffsetWhoseCountReadsBackAsNoneTakesTheNearestThatDoes) {
  const NearestCase& c = GetParam();
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s40", "NEAREST %.1f %.1f", g_languageFile));
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  device.SetWord(EE_CAL_10, static_cast<uint16_t>(c.count1));
  device.SetWord(EE_CAL_18, BoardCalibration::StoredValue(static_cast<int16_t>(std::lround((c.ohm1 - 80) * 100))));
  device.SetWord(EE_CAL_12, static_cast<uint16_t>(c.count2));
  device.SetWord(EE_CAL_20, BoardCalibration::StoredValue(static_cast<int16_t>(std::lround((c.ohm2 - 80) * 100))));
  const CalibrationLine lineA = CalibrationLine::LineA(device.Memory());
  ASSERT_EQ(std::lround((CurveOhms(15.75) - lineA.Value(0)) / lineA.Slope()), 1152);
  device.SetWord(EE_THRESHOLD_MAX, static_cast<uint16_t>(lineA.Count(CurveOhms(80.0))));
  device.SetWord(EE_THRESHOLD_MIN, static_cast<uint16_t>(lineA.Count(CurveOhms(20.0))));
  OpenLinkAsAtStartUp();
  const MemoryImage before = device.Memory();
  const int16_t max0 = Value(device, EE_THRESHOLD_MAX), min0 = Value(device, EE_THRESHOLD_MIN);
  m_answer = [&](const plat::MessageBoxCall&) { return c.answer; };
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 15.7, 'f', 1));
    Press(dlg, COffsetDlg::IDC_SET);
    if (!c.written) {
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      const size_t after = Requests().Count();
      EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= after + 12; }));
      return;
    }
    WaitForWrite(dlg, 3);
    // What the display and the thresholds go by is what the board holds.
    ASSERT_TRUE(WaitFor([&] { return dlg.DisplayOffset() > 15.0; }));
    EXPECT_EQ(dlg.DisplayOffset(), BoardCalibration::FromMemory(device.Memory()).DisplayOffset());
    EXPECT_TRUE(WaitFor([&] {
      return std::abs(Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble() - (shown + dlg.DisplayOffset())) < 0.15;
    }));
    const double shift = dlg.DisplayOffset();
    EXPECT_NEAR(Value(device, EE_THRESHOLD_MAX), MovedCount(lineA, max0, shift), 1.0);
    EXPECT_NEAR(Value(device, EE_THRESHOLD_MIN), MovedCount(lineA, min0, shift), 1.0);
  });
  if (c.box == nullptr) {
    EXPECT_TRUE(m_boxes.empty());
  } else {
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, c.box);
  }
  if (c.written)
    EXPECT_EQ(device.Word(EE_DISPLAY_OFFSET), c.count);
  else
    EXPECT_EQ(device.Memory(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, OffsetNearest,
    testing::Values(
        // 0.02 ohm a count: 1151 stands for the same tenth of a degree as 1152 would (1153 for
        // the next one).
        NearestCase{"FineLine", 649, 96.09, 6649, 216.09, plat::IDCANCEL, nullptr, true, 1151},
        // 0.2 ohm a count: no count stands for 15.7 degC; the nearest, 1153, for 16.1 degC, and
        // the user is asked first.
        NearestCase{"CoarseLineOk", 1000, 75.68, 1700, 215.68, plat::IDOK, "NEAREST 15.7 16.1", true, 1153},
        NearestCase{"CoarseLineCancel", 1000, 75.68, 1700, 215.68, plat::IDCANCEL, "NEAREST 15.7 16.1", false, 0}),
    [](const testing::TestParamInfo<NearestCase>& info) { return std::string(info.param.name); });

TEST_F(OffsetDlgTest, AnOffsetTheBoardDidNotKeepIsNamedAndNotShown) {
  ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", "s260", "NOT KEPT: %s", g_languageFile));
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s42", "OFFSET", g_languageFile));
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  device.IgnoreWrites({EE_DISPLAY_OFFSET});
  OpenLinkAsAtStartUp();
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 2.0, 'f', 1));
    Press(dlg, COffsetDlg::IDC_SET);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    WaitForWrite(dlg, 3);
    EXPECT_EQ(dlg.DisplayOffset(), 0.0);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NOT KEPT: OFFSET");
  EXPECT_EQ(m_boxes[0].caption, "CHECK");
  EXPECT_EQ(device.Word(EE_DISPLAY_OFFSET), EE_NO_DISPLAY_OFFSET);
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

// ---- the reading shown as asked ------------------------------------------------------------------

struct ShownCase {
  const char* name;
  double degrees;                    // the board's temperature
  std::vector<const char*> wanted;  // typed and set, one after the other
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class OffsetShownAsAsked : public OffsetDlgTest, public testing::WithParamInterface<ShownCase> {};

TEST_P(OffsetShownAsAsked, TheReadingShowsTheTemperatureAskedAfterEachWrite) {
  const ShownCase& c = GetParam();
  StartKelvastD(FAMILY_RESISTIVE, c.degrees);
  OpenLinkAsAtStartUp();
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    for (size_t i = 0; i < c.wanted.size(); ++i) {
      dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, c.wanted[i]);
      Press(dlg, COffsetDlg::IDC_SET);
      WaitForWrite(dlg, 3 * (i + 1));
      EXPECT_TRUE(WaitFor([&] { return Caption(dlg, COffsetDlg::IDC_MAIN_VALUE) == c.wanted[i]; }))
          << "asked " << c.wanted[i] << ", shown " << Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toStdString();
    }
  });
  EXPECT_TRUE(m_boxes.empty());
  // The live display shows what the board holds the same way.
  CTempViewDlg live;
  RunDialog(live, [&] {
    EXPECT_TRUE(WaitFor([&] { return Caption(live, IDC_TV_VALUE) == c.wanted.back(); }))
        << "shown " << Caption(live, IDC_TV_VALUE).toStdString();
  });
}

INSTANTIATE_TEST_SUITE_P(
    Readings, OffsetShownAsAsked,
    testing::Values(ShownCase{"ThenTwentyFive", 21.5, {"21.8", "25.0"}},
                    // 21.7 + 0.1 in binary floating point lands a hair below 21.8.
                    ShownCase{"ATenthAbove", 21.7, {"21.8"}}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

// ---- another board on the port -------------------------------------------------------------------

enum class OffsetChange { Silently, WhileRetryAfterCut, WhileRetryAfterHangUp };

struct OffsetChangeCase {
  const char* name;
  int family;
  OffsetChange change;
};

void PrintTo(const OffsetChangeCase& c, std::ostream* os) { *os << c.name; }

class OffsetAnotherBoard : public OffsetDlgTest, public testing::WithParamInterface<OffsetChangeCase> {};

TEST_P(OffsetAnotherBoard, GetsNothingOfTheFirstAndIsReadAfterTheUserIsTold) {
  const OffsetChangeCase& c = GetParam();
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s42", "OFFSET", g_languageFile));
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s43", "OTHER BOARD: %1", g_languageFile));
  const double degrees = c.family == FAMILY_RESISTIVE ? 21.5 : 250.0;
  const MemoryImage a = other_boards::BoardA(c.family), b = other_boards::BoardB(c.family);
  sim::SimKelvastD* board = &StartKelvastD(c.family, degrees);
  board->SetMemory(a);
  OpenLinkAsAtStartUp();
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
    if (c.change == OffsetChange::WhileRetryAfterHangUp)
      board = &StartKelvastD(c.family, degrees);
    else
      Requests().Speak();
    board->SetMemory(b);
    return plat::IDRETRY;
  };
  auto told = [&] {
    for (const plat::MessageBoxCall& box : m_boxes)
      if (box.text.startsWith("OTHER BOARD")) return true;
    return false;
  };
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    const double shown = WaitForReading(dlg);
    ASSERT_TRUE(WaitFor([&] { return dlg.ReadyToWrite(); }));
    ASSERT_EQ(dlg.DisplayOffset(), 1.0);
    dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::number(shown + 2.0, 'f', c.family == FAMILY_RESISTIVE ? 1 : 0));
    if (c.change == OffsetChange::Silently)
      board->SetMemory(b);
    else
      Requests().SilenceFromWrite(1);  // word 48 reaches the first board, then the line is cut
    const size_t from = Requests().Count();
    Press(dlg, COffsetDlg::IDC_SET);
    if (c.change == OffsetChange::WhileRetryAfterHangUp) {
      ASSERT_TRUE(WaitFor([&] { return !WrittenWords(Requests(), from).empty(); }));
      Port().Stop();
    }
    // Then the board on the port is read: its own display offset, none.
    ASSERT_TRUE(WaitFor([&] { return told() && dlg.ReadyToWrite() && dlg.DisplayOffset() == 0.0; }));
  });
  EXPECT_EQ(board->Memory(), b);
  ASSERT_EQ(m_boxes.size(), c.change == OffsetChange::Silently ? 1u : 2u);
  EXPECT_EQ(m_boxes.back().text, "OTHER BOARD: OFFSET, MAX, MIN");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OffsetAnotherBoard,
    testing::Values(OffsetChangeCase{"ResistiveSilently", FAMILY_RESISTIVE, OffsetChange::Silently},
                    OffsetChangeCase{"ResistiveRetryAfterCut", FAMILY_RESISTIVE, OffsetChange::WhileRetryAfterCut},
                    OffsetChangeCase{"ResistiveRetryAfterHangUp", FAMILY_RESISTIVE, OffsetChange::WhileRetryAfterHangUp},
                    OffsetChangeCase{"TypeKSilently", FAMILY_TC_K, OffsetChange::Silently},
                    OffsetChangeCase{"TypeKRetryAfterCut", FAMILY_TC_K, OffsetChange::WhileRetryAfterCut},
                    OffsetChangeCase{"TypeKRetryAfterHangUp", FAMILY_TC_K, OffsetChange::WhileRetryAfterHangUp}),
    [](const testing::TestParamInfo<OffsetChangeCase>& info) { return std::string(info.param.name); });

// SET clicked while the line has already gone quiet: the write waits for the next reading, the
// exchange fails, and Retry reads the board on the port. The same board then gets the offset asked,
// worked out from a reading of it; board B put on the port meanwhile gets nothing, and the user is
// told what was not written.
TEST_F(OffsetDlgTest, ASetAskedAsTheLineFailsGoesAfterRetryIntoTheSameBoardOnly) {
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s43", "OTHER BOARD: %1", g_languageFile));
  for (const bool otherBoard : {false, true}) {
    SCOPED_TRACE(otherBoard ? "board B on the port" : "the same board");
    m_boxes.clear();
    const MemoryImage a = other_boards::BoardA(FAMILY_RESISTIVE), b = other_boards::BoardB(FAMILY_RESISTIVE);
    sim::SimKelvastD& board = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    board.SetMemory(a);
    OpenLinkAsAtStartUp();
    m_answer = [&](const plat::MessageBoxCall& call) {
      if (!call.text.startsWith("NO ANSWER")) return plat::IDOK;
      if (otherBoard) {
        board.SetMemory(b);
        board.SetTemperature(40.0);
      }
      Port().SetFaults({});
      return plat::IDRETRY;
    };
    COffsetDlg dlg;
    RunDialog(dlg, [&] {
      WaitForReading(dlg);
      ASSERT_TRUE(WaitFor([&] { return dlg.ReadyToWrite(); }));
      dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, "30.0");
      // The line goes quiet: once a request has gone out unanswered, every reply that came before
      // it has been handled, and no reading can start the write before the failure.
      const int asked = Port().Requests();
      Port().SetFaults([] {
        sim::SimFaults faults;
        faults.silent = true;
        return faults;
      }());
      ASSERT_TRUE(WaitFor([&] { return Port().Requests() > asked; }));
      QCoreApplication::processEvents();
      const size_t from = Requests().Count();
      Press(dlg, COffsetDlg::IDC_SET);
      if (otherBoard) {
        // B is read and shown, with the buttons back for a SET of its own.
        ASSERT_TRUE(WaitFor([&] {
          return m_boxes.size() == 2 && Enabled(dlg, COffsetDlg::IDC_SET) && Caption(dlg, COffsetDlg::IDC_MAIN_VALUE) == "40.0";
        }));
        EXPECT_TRUE(WrittenWords(Requests(), from).empty());
        return;
      }
      ASSERT_TRUE(WaitFor([&] {
        return WrittenWords(Requests(), from).size() >= 3 && Enabled(dlg, COffsetDlg::IDC_SET) &&
               Enabled(dlg, COffsetDlg::IDC_RESET);
      }));
      EXPECT_TRUE(WaitFor([&] { return Caption(dlg, COffsetDlg::IDC_MAIN_VALUE) == "30.0"; }))
          << "shown " << Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toStdString();
    });
    g_serialLink.DisattivaComunicazione();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.front().text, "NO ANSWER");
    if (otherBoard) {
      EXPECT_EQ(board.Memory(), b);
      ASSERT_EQ(m_boxes.size(), 2u);
      EXPECT_EQ(m_boxes[1].text, "OTHER BOARD: " + Lang("CONTROLLO_SCRITTURA", "s42") + ", MAX, MIN");
    } else {
      EXPECT_EQ(m_boxes.size(), 1u);
    }
  }
}

// The window or the program closed while the offset's words are on the wire: the write goes on to
// its end first, word by word, and the board ends as a clean write of the same offset leaves it.
TEST_F(OffsetDlgTest, ClosedAtAnyWordOfASetTheBoardEndsAsACleanSetLeavesIt) {
  enum class Closer { ProgramEnd, Escape };
  auto set = [&](std::optional<int> atWrite, Closer closer) {
    sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
    OpenLinkAsAtStartUp();
    COffsetDlg dlg;
    CMainFrame frame;
    bool closed = false;
    RunDialog(dlg, [&] {
      WaitForReading(dlg);
      dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, "24.5");
      if (atWrite) {
        Requests().AtWrite(*atWrite, [&] {
          QTimer::singleShot(0, &dlg, [&] {
            if (closer == Closer::ProgramEnd)
              frame.EndSession();
            else
              QTest::keyClick(&dlg, Qt::Key_Escape);
            closed = true;
          });
        });
      }
      Press(dlg, COffsetDlg::IDC_SET);
      if (atWrite)
        ASSERT_TRUE(WaitFor([&] { return closed; }));
      else
        WaitForWrite(dlg, 3);
    });
    g_serialLink.DisattivaComunicazione();
    return device.Memory();
  };
  const MemoryImage clean = set(std::nullopt, Closer::Escape);
  ASSERT_NE(clean, sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
  for (const Closer closer : {Closer::ProgramEnd, Closer::Escape}) {
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(testing::Message() << "closer " << static_cast<int>(closer) << ", word " << n);
      testing::internal::CaptureStderr();
      EXPECT_EQ(set(n, closer), clean);
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_TRUE(m_boxes.empty());
    }
  }
}
