// The live display's writes and its production mode against simulated devices, offscreen.
#include <QApplication>
#include <QTest>
#include <vector>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/SCommands.h"
#include "ui/Resources.h"

namespace {

// The words written since request `from`, in order.
std::vector<int> WrittenWords(const RecordingDevice& requests, size_t from) {
  std::vector<int> words;
  for (size_t i = from; i < requests.Count(); ++i) {
    const RecordingDevice::Frame f = requests.FrameAt(i);
    if (!f.empty() && f[0] > 0xC0) words.push_back(f[0] - 0xC1);
  }
  return words;
}

// A memory word (two 7-bit groups) as the signed value it codes.
int16_t Decoded(uint16_t word14) {
  return g_valueCodec.Decode16(static_cast<uint16_t>((word14 / 128) << 8 | (word14 % 128)));
}
int16_t Value(const sim::SimKelvastD& device, uint8_t word) { return Decoded(device.Word(word)); }

// How near a written threshold reads back: the ohms go to one decimal (about 0.26 degC) and the
// count is truncated.
constexpr double kReadBack = 0.4;

// The words a written threshold must become, worked out by hand from the reference curves.
// A resistive board of the simulator has line A through count 3000 at 100 ohm and count 10586 at
// 175.86 ohm (0.01 ohm a count). A temperature becomes ohms on the IEC 60751 curve (R0 100,
// A 3.9083e-3, B -5.775e-7, C -4.183e-12 below 0 degC), kept to the tenth below; the count is the
// line's quotient truncated, and that quotient, whole on paper, lands a hair below in binary
// floating point: each count is one less than the ohms alone say.
//    90.0 degC  134.707 ohm -> 134.7 -> 6469      120.0 degC  146.068 ohm -> 146.0 -> 7599
//   -10.0 degC   96.086 ohm ->  96.0 -> 2599       95.0 degC  136.608 ohm -> 136.6 -> 6659
//   140.0 degC  153.584 ohm -> 153.5 -> 8349       30.0 degC  111.673 ohm -> 111.6 -> 4159
// A type J board has line C through 0 uV at count 1200, 5 uV a count (NIST ITS-90: 400 degC is
// 21848.07 uV, kept to the tenth below: count 5569; 150 degC is 8009.90 uV: count 2801). Its gain
// from the stored points is (12000 - 2000) / (3350 - 2000) x 27 = 200.

}  // namespace

class TempViewWriteTest : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s10", "BAD ACTION"}, {"s11", "BAD SENSOR"},
             {"s12", "RANGE %.*f TO %.*f"}, {"s33", "MAX NOT ABOVE MIN"}, {"s221", "TOO LARGE"},
             {"s222", "NO CALIBRATION"}, {"s224", "OUT OF 0..65535"}, {"s225", "NOT ALL WRITTEN"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
  }
  void SetPreset(const char* key, const char* value) {
    ASSERT_TRUE(plat::WritePrivateProfileString("TARATURA_VIS_TEMP", key, value, g_languageFile));
  }
  // Waits until the dialog shows a whole batch.
  void WaitForReading(CTempViewDlg& dlg) {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }));
  }
  // Presses the write button and waits for the write's end (button enabled again, polling on).
  void WriteAndWait(CTempViewDlg& dlg) {
    Click(dlg, IDC_TV_WRITE);
    // Done when the button is back and the polling has sent again after the last write.
    ASSERT_TRUE(WaitFor([&] {
      plat::Control* c = dlg.GetControl(IDC_TV_WRITE);
      return c && c->Widget()->isEnabled() && !WrittenWords(Requests(), m_start).empty() &&
             Requests().Count() > m_lastWrite();
    }));
  }
  size_t m_start = 0;
  std::function<size_t()> m_lastWrite = [this] {
    size_t last = 0;
    for (size_t i = m_start; i < Requests().Count(); ++i)
      if (Requests().FrameAt(i)[0] > 0xC0) last = i;
    return last + 1;
  };
};

// ---- resistive boards ----------------------------------------------------------------------------

struct ResistiveCase {
  const char* name;
  const char* max;  // text typed into MAX, or nullptr
  const char* min;
  std::vector<int> words;
  uint16_t maxWord;  // what the board then holds (0: the word it had)
  uint16_t minWord;
};

void PrintTo(const ResistiveCase& c, std::ostream* os) { *os << c.name; }

class ResistiveWrite : public TempViewWriteTest, public testing::WithParamInterface<ResistiveCase> {};

TEST_P(ResistiveWrite, WritesTheChangedThresholdsThenActionAndFlags) {
  const ResistiveCase& c = GetParam();
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  const MemoryImage before = device.Memory();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    if (c.max) dlg.SetDlgItemText(IDC_TV_MAX, c.max);
    if (c.min) dlg.SetDlgItemText(IDC_TV_MIN, c.min);
    dlg.Combo(IDC_TV_ACTION).SetCurSel(1);
    dlg.Combo(IDC_TV_EMERGENCY).SetCurSel(1);
    dlg.Combo(IDC_TV_HOLD).SetCurSel(0);
    m_start = Requests().Count();
    WriteAndWait(dlg);
    EXPECT_EQ(WrittenWords(Requests(), m_start), c.words);
    // The polling goes on after the write.
    const size_t after = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= after + 12; }));
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(Value(device, EE_ACTION), 1);
  EXPECT_EQ(Value(device, EE_FLAGS), 278);  // emergency 1 x 256 + 22 for hold 0
  EXPECT_EQ(device.Word(EE_THRESHOLD_MAX), c.maxWord ? c.maxWord : before[EE_THRESHOLD_MAX / 2]);
  EXPECT_EQ(device.Word(EE_THRESHOLD_MIN), c.minWord ? c.minWord : before[EE_THRESHOLD_MIN / 2]);

  // The next live display reads back what was written.
  CTempViewDlg again;
  RunDialog(again, [&] {
    WaitForReading(again);
    if (c.max) {
      EXPECT_NEAR(again.GetDlgItemText(IDC_TV_MAX).toDouble(), atof(c.max), kReadBack);
    }
    if (c.min) {
      EXPECT_NEAR(again.GetDlgItemText(IDC_TV_MIN).toDouble(), atof(c.min), kReadBack);
    }
    EXPECT_EQ(again.Combo(IDC_TV_ACTION).GetCurSel(), 1);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ResistiveWrite,
    testing::Values(ResistiveCase{"Untouched", nullptr, nullptr, {EE_ACTION, EE_FLAGS}, 0, 0},
                    ResistiveCase{"MaxOnly", "90.0", nullptr, {EE_THRESHOLD_MAX, EE_ACTION, EE_FLAGS}, 6469, 0},
                    ResistiveCase{"Both", "120.0", "-10.0",
                                  {EE_THRESHOLD_MAX, EE_THRESHOLD_MIN, EE_ACTION, EE_FLAGS}, 7599, 2599}),
    [](const testing::TestParamInfo<ResistiveCase>& info) { return std::string(info.param.name); });

// ---- thermocouple boards --------------------------------------------------------------------------

TEST_F(TempViewWriteTest, ThermocoupleBoardWritesAllSixWordsWithTypeAndGain) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_TC_J, 300.0);
  const MemoryImage before = device.Memory();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    dlg.SetDlgItemText(IDC_TV_MAX, "400");
    dlg.SetDlgItemText(IDC_TV_MIN, "150");
    m_start = Requests().Count();
    WriteAndWait(dlg);
    EXPECT_EQ(WrittenWords(Requests(), m_start),
              (std::vector<int>{EE_THRESHOLD_MAX, EE_THRESHOLD_MIN, EE_ACTION, EE_TC_GAIN, EE_FLAGS,
                                EE_SENSOR_TYPE}));
  });
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(device.Word(EE_THRESHOLD_MAX), 5569);
  EXPECT_EQ(device.Word(EE_THRESHOLD_MIN), 2801);
  EXPECT_EQ(Value(device, EE_SENSOR_TYPE), FAMILY_TC_J);
  EXPECT_EQ(Value(device, EE_FLAGS), 22);
  if (before[EE_SENSOR_TYPE_COPY / 2] == before[EE_SENSOR_TYPE / 2]) {
    // The stored counts give the gain.
    EXPECT_EQ(device.Word(EE_TC_GAIN), 200);
  }
}

struct CheckCase {
  const char* name;
  int family;
  const char* min;
  const char* max;
  int result;
  const char* box;  // text of the box, or nullptr
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class TempViewChecks : public TempViewWriteTest, public testing::WithParamInterface<CheckCase> {};

TEST_P(TempViewChecks, RefusedValuesSendNothing) {
  const CheckCase& c = GetParam();
  StartKelvastD(c.family, c.family == FAMILY_RESISTIVE ? 21.5 : 300.0);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    dlg.SetDlgItemText(IDC_TV_MIN, c.min);
    dlg.SetDlgItemText(IDC_TV_MAX, c.max);
    EXPECT_EQ(dlg.ValidateLimits(), c.result);
    if (c.result == 0) return;
    // The write button sends nothing and the polling goes on.
    m_boxes.clear();
    m_start = Requests().Count();
    dlg.SetDlgItemText(IDC_TV_MIN, c.min);
    dlg.SetDlgItemText(IDC_TV_MAX, c.max);
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    const size_t refused = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= refused + 12; }));
    EXPECT_TRUE(WrittenWords(Requests(), m_start).empty());
  });
  if (c.box == nullptr) {
    EXPECT_TRUE(m_boxes.empty());
    return;
  }
  ASSERT_FALSE(m_boxes.empty());
  EXPECT_EQ(m_boxes[0].text, c.box);
  EXPECT_EQ(m_boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONEXCLAMATION);
  if (c.result == -1001) {
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MIN).toDouble(), 0.0);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MAX).toDouble(), 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TempViewChecks,
    testing::Values(CheckCase{"TypeKFullRange", FAMILY_TC_K, "0", "1200", 0, nullptr},
                    CheckCase{"TypeKAboveRange", FAMILY_TC_K, "0", "1200.5", -30, "RANGE 0.0 TO 1200.0"},
                    CheckCase{"TypeJAboveRange", FAMILY_TC_J, "100", "851", -30, "RANGE 0.0 TO 850.0"},
                    // A resistive sensor reads -60 to 310 degC: 900 would be stored as a count no
                    // reading reaches.
                    CheckCase{"ResistiveAboveRange", FAMILY_RESISTIVE, "20", "900", -30, "RANGE -60.0 TO 310.0"},
                    CheckCase{"ResistiveBelowRange", FAMILY_RESISTIVE, "-61", "20", -30, "RANGE -60.0 TO 310.0"},
                    CheckCase{"MinEqualsMax", FAMILY_RESISTIVE, "50", "50", -1001, "MAX NOT ABOVE MIN"},
                    CheckCase{"MinAboveMax", FAMILY_TC_K, "300", "200", -1001, "MAX NOT ABOVE MIN"}),
    [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// ---- values the board cannot hold ---------------------------------------------------------------

struct CalibrationCase {
  const char* name;
  int family;
  std::vector<std::pair<uint8_t, uint16_t>> memory;  // words changed before the dialog opens
  const char* min;
  const char* max;
  const char* box;
};

void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.name; }

class CalibrationRefusal : public TempViewWriteTest, public testing::WithParamInterface<CalibrationCase> {};

TEST_P(CalibrationRefusal, AWordThatCannotBeWorkedOutOrHeldRefusesTheWholeWrite) {
  const CalibrationCase& c = GetParam();
  sim::SimKelvastD& device = StartKelvastD(c.family, c.family == FAMILY_RESISTIVE ? 21.5 : 300.0);
  for (auto [word, value] : c.memory) device.SetWord(word, value);
  const MemoryImage before = device.Memory();
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    dlg.SetDlgItemText(IDC_TV_MIN, c.min);
    dlg.SetDlgItemText(IDC_TV_MAX, c.max);
    m_start = Requests().Count();
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    // Nothing is sent and the polling goes on.
    const size_t refused = Requests().Count();
    EXPECT_TRUE(WaitFor([&] { return Requests().Count() >= refused + 12; }));
    EXPECT_TRUE(dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled());
  });
  EXPECT_TRUE(WrittenWords(Requests(), 0).empty());
  EXPECT_EQ(device.Memory(), before);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, c.box);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, CalibrationRefusal,
    testing::Values(
        // Words 10 and 12 equal: line A has no span, so no threshold has a count.
        CalibrationCase{"ResistiveLineWithoutSpan", FAMILY_RESISTIVE, {{EE_CAL_12, 3000}}, "20", "100",
                        "NO CALIBRATION"},
        // 0.001 ohm a count: 100 degC lies some 38000 counts above the first point.
        CalibrationCase{"CountBeyondTheWord", FAMILY_RESISTIVE, {{EE_CAL_20, 2759}}, "20", "100", "TOO LARGE"},
        // Gain points with no span (the gain would be 0) or running backwards (it would wrap).
        CalibrationCase{"GainWithoutSpan", FAMILY_TC_K, {{EE_CAL_14, 2000}}, "100", "400", "NO CALIBRATION"},
        CalibrationCase{"GainRunningBackwards", FAMILY_TC_K, {{EE_CAL_14, 1000}}, "100", "400", "NO CALIBRATION"}),
    [](const testing::TestParamInfo<CalibrationCase>& info) { return std::string(info.param.name); });

// ---- a failed write -----------------------------------------------------------------------------

TEST_F(TempViewWriteTest, RetryAfterAFailedWriteSendsTheWholeWriteAgain) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  size_t failedAt = 0;
  m_answer = [&](const plat::MessageBoxCall&) {
    failedAt = Requests().Count();
    Requests().Speak();
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    WaitForReading(dlg);
    dlg.SetDlgItemText(IDC_TV_MAX, "95.0");
    dlg.Combo(IDC_TV_ACTION).SetCurSel(1);
    // MAX gets through, then the line is cut.
    Requests().SilenceFromWrite(1);
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    ASSERT_TRUE(WaitFor([&] { return Value(device, EE_FLAGS) == 22 && dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); }));
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER\nNOT ALL WRITTEN");
  EXPECT_EQ(WrittenWords(Requests(), failedAt), (std::vector<int>{EE_THRESHOLD_MAX, EE_ACTION, EE_FLAGS}));
  EXPECT_EQ(device.Word(EE_THRESHOLD_MAX), 6659);
  EXPECT_EQ(Value(device, EE_ACTION), 1);
}

// ---- the direct link ------------------------------------------------------------------------------

class DirectWrite : public TempViewWriteTest, public testing::WithParamInterface<int> {};

TEST_P(DirectWrite, MinAboveMaxIsWarnedAndBothThresholdsTakeMax) {
  g_languageIndex = static_cast<uint8_t>(GetParam());
  sim::SimKelvastT& device = StartKelvastT(true, 21.5);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 20000));
    dlg.SetDlgItemText(IDC_TV_MAX, "100");
    dlg.SetDlgItemText(IDC_TV_MIN, "150");
    dlg.Combo(IDC_TV_ACTION).SetCurSel(0);
    dlg.Combo(IDC_TV_EMERGENCY).SetCurSel(1);
    dlg.Combo(IDC_TV_HOLD).SetCurSel(1);
    Click(dlg, IDC_TV_WRITE);
    // The parameters are read again: MIN shows what the device holds now.
    EXPECT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MIN) == "100"; }));
    EXPECT_EQ(theApp.m_linkState, LINK_DIRECT_ACTIVE);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, plat::Resources::LoadString(GetParam() == 0 ? IDS_LIMITS_WARNING_ITA
                                                                          : IDS_LIMITS_WARNING_OTHER));
  EXPECT_EQ(m_boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONINFORMATION);
  EXPECT_EQ(device.Word(SADDR_THRESHOLD_MAX), 100);
  EXPECT_EQ(device.Word(SADDR_THRESHOLD_MIN), 100);
  EXPECT_EQ(device.Byte(SADDR_ACTION), 1);  // action list at its first entry
  EXPECT_EQ(device.Byte(SADDR_EMERGENCY), 1);
  EXPECT_EQ(device.Byte(SADDR_HOLD), 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, DirectWrite, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Italian" : "English");
                         });

struct DirectRangeCase {
  const char* name;
  const char* min;
  const char* max;
};

void PrintTo(const DirectRangeCase& c, std::ostream* os) { *os << c.name; }

class DirectRange : public TempViewWriteTest, public testing::WithParamInterface<DirectRangeCase> {};

TEST_P(DirectRange, AThresholdTheDeviceCannotHoldSendsNothing) {
  const DirectRangeCase& c = GetParam();
  sim::SimKelvastT& device = StartKelvastT(true, 21.5);
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 20000));
    dlg.SetDlgItemText(IDC_TV_MIN, c.min);
    dlg.SetDlgItemText(IDC_TV_MAX, c.max);
    dlg.Combo(IDC_TV_HOLD).SetCurSel(1);
    m_start = Requests().Count();
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(theApp.m_linkState, LINK_DIRECT_ACTIVE);
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "OUT OF 0..65535");
  EXPECT_EQ(Requests().Find({0x53, SCMD_WRITE}, m_start), -1);
  EXPECT_EQ(device.Byte(SADDR_HOLD), 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, DirectRange,
                         testing::Values(DirectRangeCase{"Huge", "10", "1e30"}, DirectRangeCase{"Negative", "-1", "100"},
                                         DirectRangeCase{"AboveSixteenBits", "10", "65536"}),
                         [](const testing::TestParamInfo<DirectRangeCase>& info) { return std::string(info.param.name); });

TEST_F(TempViewWriteTest, DirectWriteStopsAtItsFailureAndRetrySendsItWhole) {
  sim::SimKelvastT& device = StartKelvastT(true, 21.5);
  m_answer = [&](const plat::MessageBoxCall&) {
    Port().SetFaults({});
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 20000));
    dlg.SetDlgItemText(IDC_TV_MIN, "40");
    dlg.SetDlgItemText(IDC_TV_MAX, "120");
    dlg.Combo(IDC_TV_ACTION).SetCurSel(1);
    dlg.Combo(IDC_TV_EMERGENCY).SetCurSel(1);
    dlg.Combo(IDC_TV_HOLD).SetCurSel(1);
    m_start = Requests().Count();
    // The device stays silent through every try of the first byte, once the write's device
    // check has read the type bytes, serial, lot and status (the lists' settings) again.
    sim::SimFaults lost;
    lost.dropAfter = Port().Requests() + 4;
    lost.dropFirst = 5;
    Port().SetFaults(lost);
    Click(dlg, IDC_TV_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MIN) == "40" && device.Word(SADDR_THRESHOLD_MIN) == 40; }));
  });
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "NO ANSWER\nNOT ALL WRITTEN");
  // The addresses written, in order: nothing after the failed byte until Retry, then all of it.
  std::vector<int> addresses;
  for (size_t i = m_start; i < Requests().Count(); ++i) {
    const RecordingDevice::Frame f = Requests().FrameAt(i);
    if (f.size() >= 4 && f[0] == 0x53 && f[1] == SCMD_WRITE) addresses.push_back(f[2] << 8 | f[3]);
  }
  EXPECT_EQ(addresses, (std::vector<int>{3, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(device.Byte(SADDR_ACTION), 0);
  EXPECT_EQ(device.Byte(SADDR_EMERGENCY), 1);
  EXPECT_EQ(device.Byte(SADDR_HOLD), 1);
  EXPECT_EQ(device.Word(SADDR_THRESHOLD_MAX), 120);
}

// ---- production mode ------------------------------------------------------------------------------

TEST_F(TempViewWriteTest, ProductionModeLoadsThePresetWritesOnTheButtonAndEnds) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  SetPreset("s100", "30");
  SetPreset("s101", "140");
  SetPreset("s102", "1");
  CTempViewDlg dlg;
  dlg.m_productionMode = 1;
  dlg.m_boardKind = 1;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == "140"; }));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MIN), "30");
    EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 1);
    EXPECT_FALSE(dlg.GetControl(IDC_TV_EXIT)->Widget()->isEnabled());
    EXPECT_TRUE(dlg.GetControl(IDC_TV_WRITE)->Widget()->hasFocus() ||
                dlg.GetControl(IDC_TV_WRITE)->Widget()->isAncestorOf(QApplication::focusWidget()));
    // Nothing is written before the button.
    const size_t seen = Requests().Count();
    ASSERT_TRUE(WaitFor([&] { return Requests().Count() >= seen + 24; }));
    EXPECT_TRUE(WrittenWords(Requests(), 0).empty());
    Click(dlg, IDC_TV_WRITE);
    EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(device.Word(EE_THRESHOLD_MAX), 8349);
  EXPECT_EQ(device.Word(EE_THRESHOLD_MIN), 4159);
  EXPECT_EQ(Value(device, EE_ACTION), 1);
  EXPECT_EQ(WrittenWords(Requests(), 0),
            (std::vector<int>{EE_THRESHOLD_MAX, EE_THRESHOLD_MIN, EE_ACTION, EE_FLAGS}));
}

TEST_F(TempViewWriteTest, ProductionModeOnAThermocoupleBoardUsesTheSecondPreset) {
  StartKelvastD(FAMILY_TC_K, 300.0);
  SetPreset("s100", "30");
  SetPreset("s101", "140");
  SetPreset("s102", "1");
  SetPreset("s200", "120");
  SetPreset("s201", "650");
  SetPreset("s202", "0");
  CTempViewDlg dlg;
  dlg.m_productionMode = 1;
  dlg.m_boardKind = 2;
  const int result = RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == "650"; }));
    EXPECT_EQ(dlg.GetDlgItemText(IDC_TV_MIN), "120");
    EXPECT_EQ(dlg.Combo(IDC_TV_ACTION).GetCurSel(), 0);
    Click(dlg, IDC_TV_WRITE);
    EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(WrittenWords(Requests(), 0).size(), 6u);
}

struct EndCase {
  const char* name;
  int boardKind;
  bool presets;
  bool esc;
  int result;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProductionEnd : public TempViewWriteTest, public testing::WithParamInterface<EndCase> {};

TEST_P(ProductionEnd, EndsWithoutWriting) {
  const EndCase& c = GetParam();
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  if (c.presets) {
    SetPreset("s100", "30");
    SetPreset("s101", "140");
    SetPreset("s102", "1");
  }
  CTempViewDlg dlg;
  dlg.m_productionMode = 1;
  dlg.m_boardKind = c.boardKind;
  const int result = RunDialog(dlg, [&] {
    if (c.esc) {
      ASSERT_TRUE(WaitFor([&] { return dlg.GetDlgItemText(IDC_TV_MAX) == "140"; }));
      QTest::keyClick(&dlg, Qt::Key_Escape);
    }
    EXPECT_TRUE(WaitFor([&] { return !dlg.isVisible(); }));
  });
  EXPECT_EQ(result, c.result);
  EXPECT_TRUE(WrittenWords(Requests(), 0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProductionEnd,
    testing::Values(EndCase{"BoardKind0", 0, true, false, -1}, EndCase{"PresetMissing", 1, false, false, -1},
                    EndCase{"Escape", 1, true, true, -2}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });
