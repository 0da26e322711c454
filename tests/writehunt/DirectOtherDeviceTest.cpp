// The live display writes to a Kelvast(T) only what the user typed and what it read from the device
// on the port. Device A is read; then device B takes its place (silently, or through a hang-up
// while polling or in the middle of a write, put in while the Retry box is up) or A itself comes
// back. Nothing read from A reaches B: B's memory is untouched, the user is told when a write was
// refused, and the entries, lists and serial number show B. A that comes back after a cut write
// ends exactly as after a clean write. Every case ends with one more write of the user's, which
// must leave the device on the port holding its own values with the new MAX.
#include <QString>
#include <initializer_list>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/SCommands.h"
#include "TarvionGlobals.h"

namespace {

using ByteMap = sim::SimKelvastT::ByteMap;

// Device A: numbered apart from the simulator's default device B, and with every setting of the
// write other than B's.
ByteMap DeviceA() {
  ByteMap m = sim::SimKelvastT::DefaultMap(true);
  for (auto [address, value] : std::initializer_list<std::pair<uint16_t, uint8_t>>{
           {SADDR_ACTION, 1}, {SADDR_EMERGENCY, 1}, {SADDR_HOLD, 1}, {SADDR_THRESHOLD_MIN, 0},
           {SADDR_THRESHOLD_MIN + 1, 77}, {SADDR_SERIAL + 1, 170}, {SADDR_LOT + 1, 14}})
    m[address] = value;
  return m;
}
ByteMap DeviceB() { return sim::SimKelvastT::DefaultMap(true); }

ByteMap WithMax(ByteMap m, uint16_t max) {
  m[SADDR_THRESHOLD_MAX] = static_cast<uint8_t>(max >> 8);
  m[SADDR_THRESHOLD_MAX + 1] = static_cast<uint8_t>(max & 0xFF);
  return m;
}

enum class Change {
  Silent,            // B in A's place between two polls
  HangUpWhilePolling,  // the adapter pulled while the display polls, plugged back under Retry
  HangUpInWrite,     // the adapter pulled after two bytes of the write, plugged back under Retry
};

struct OtherDeviceCase {
  const char* name;
  Change change;
  bool otherDevice;  // B comes back, else A
};

void PrintTo(const OtherDeviceCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kOtherDeviceText = "OTHER DEVICE, NOT WRITTEN: MAX, MIN, ACTION, Emergency, Hold";

class DirectOtherDevice : public LiveDisplayTest, public testing::WithParamInterface<OtherDeviceCase> {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [section, key, text] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"ERRORI", "S9", "CHECK"},
             {"ERRORI", "s225", "NOT ALL WRITTEN"},
             {"CONTROLLO_SCRITTURA", "s43", "OTHER DEVICE, NOT WRITTEN: %1"}})
      ASSERT_TRUE(plat::WritePrivateProfileString(section, key, text, g_languageFile));
    // No Kelvast(D) answers on the library link: its failure needs no long wait.
    g_deviceLink.SetSendTimeout(200);
  }

  // A device holding `map` on COM1, in place of the one there (whose side hangs up).
  sim::SimKelvastT& Plug(const ByteMap& map) {
    sim::SimKelvastT& device = StartKelvastT(true, 21.5);
    device.SetMap(map);
    return device;
  }

  // The device on the port was read whole since the last write to it: the parameter reads end
  // with the type bytes.
  bool ReadSinceLastWrite() {
    long lastWrite = -1;
    for (long i = Requests().Find({0x53, SCMD_WRITE}); i >= 0; i = Requests().Find({0x53, SCMD_WRITE}, i + 1))
      lastWrite = i;
    return Requests().Find({0x53, SCMD_READ, 0x00, SADDR_SENSOR_TYPE}, static_cast<size_t>(lastWrite + 1)) >= 0;
  }

  static bool ShowsDevice(CTempViewDlg& dlg, const ByteMap& map) {
    auto word = [&](uint16_t a) { return QString::number(map[a] << 8 | map[a + 1]); };
    return Caption(dlg, IDC_TV_SERIAL) == word(SADDR_SERIAL) && Caption(dlg, IDC_TV_LOT) == word(SADDR_LOT) &&
           dlg.GetDlgItemText(IDC_TV_MAX) == word(SADDR_THRESHOLD_MAX) &&
           dlg.GetDlgItemText(IDC_TV_MIN) == word(SADDR_THRESHOLD_MIN) &&
           dlg.Combo(IDC_TV_ACTION).GetCurSel() == (map[SADDR_ACTION] ? 0 : 1) &&
           dlg.Combo(IDC_TV_EMERGENCY).GetCurSel() == (map[SADDR_EMERGENCY] ? 1 : 0) &&
           dlg.Combo(IDC_TV_HOLD).GetCurSel() == (map[SADDR_HOLD] ? 1 : 0);
  }
};

TEST_P(DirectOtherDevice, NothingReadFromOneDeviceReachesAnother) {
  const OtherDeviceCase& c = GetParam();
  sim::SimKelvastT* device = &Plug(DeviceA());
  const ByteMap second = c.otherDevice ? DeviceB() : DeviceA();
  ByteMap atReplug{};
  m_answer = [&](const plat::MessageBoxCall& call) {
    if (call.style != (plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) || m_boxes.size() > 1) return plat::IDOK;
    // Plugged back while the box is up: B, or A with its memory as the cut left it.
    atReplug = c.otherDevice ? second : device->Map();
    device = &Plug(atReplug);
    return plat::IDRETRY;
  };
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return ShowsDevice(dlg, DeviceA()); }, 20000));
    switch (c.change) {
      case Change::Silent:
        device->SetMap(second);
        atReplug = second;
        break;
      case Change::HangUpWhilePolling: Port().Stop(); break;
      case Change::HangUpInWrite: {
        // The device check reads five values (the type bytes, serial, lot, the status and the
        // MIN the write carries over); after them and the first two bytes of the write the
        // adapter is pulled.
        sim::SimFaults pulled;
        pulled.disconnectAfter = 5 + 2;
        Port().SetFaults(pulled);
        break;
      }
    }
    if (c.change == Change::HangUpWhilePolling) {
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 20000));
    } else {
      dlg.SetDlgItemText(IDC_TV_MAX, "200");
      Click(dlg, IDC_TV_WRITE);
      if (c.change == Change::HangUpInWrite) {
        ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 20000));
      }
    }
    if (c.otherDevice) {
      // Nothing was written to B, and B's own values are shown.
      EXPECT_EQ(Requests().Find({0x53, SCMD_WRITE}), -1);
      EXPECT_EQ(device->Map(), second);
      ASSERT_TRUE(WaitFor([&] { return ReadSinceLastWrite() && ShowsDevice(dlg, second); }, 20000));
      EXPECT_EQ(device->Map(), second);
    } else {
      // A after its cut write: the whole write went again, and A holds what a clean write leaves.
      ASSERT_TRUE(
          WaitFor([&] { return ReadSinceLastWrite() && ShowsDevice(dlg, WithMax(DeviceA(), 200)); }, 20000));
      EXPECT_EQ(device->Map(), WithMax(DeviceA(), 200));
    }
    // The user's next write goes to the device on the port with that device's own values.
    const ByteMap before = device->Map();
    dlg.SetDlgItemText(IDC_TV_MAX, "300");
    Click(dlg, IDC_TV_WRITE);
    EXPECT_EQ(device->Map(), WithMax(before, 300));
  });
  std::vector<QString> texts;
  for (const plat::MessageBoxCall& box : m_boxes) texts.push_back(box.text);
  std::vector<QString> expected;
  if (c.change == Change::HangUpWhilePolling) expected.push_back("NO ANSWER");
  if (c.change == Change::HangUpInWrite) expected.push_back("NO ANSWER\nNOT ALL WRITTEN");
  // A refused write is told; a device that was only read again needs no word.
  if (c.otherDevice && c.change != Change::HangUpWhilePolling) expected.push_back(kOtherDeviceText);
  EXPECT_EQ(texts, expected);
  if (c.otherDevice && c.change != Change::HangUpWhilePolling && !m_boxes.empty()) {
    EXPECT_EQ(m_boxes.back().caption, "CHECK");
    EXPECT_EQ(m_boxes.back().style, plat::MB_ICONEXCLAMATION);
  }
}

// A device of the other sensor kind in A's place between two polls: the polls show its kind, so the
// window reads it whole at once, before any write, and shows its own values, without a word.
class DirectOtherKind : public DirectOtherDevice {};

TEST_F(DirectOtherKind, PollsOfAnotherKindOfDeviceReadItWhole) {
  sim::SimKelvastT& device = Plug(DeviceA());
  ByteMap other = sim::SimKelvastT::DefaultMap(false);
  other[SADDR_SERIAL + 1] = 99;
  CTempViewDlg dlg;
  RunDialog(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return ShowsDevice(dlg, DeviceA()); }, 20000));
    device.SetMap(other);
    EXPECT_TRUE(WaitFor([&] { return ShowsDevice(dlg, other); }, 20000));
  });
  EXPECT_EQ(Requests().Find({0x53, SCMD_WRITE}), -1);
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(device.Map(), other);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, DirectOtherDevice,
    testing::Values(OtherDeviceCase{"SilentChange", Change::Silent, true},
                    OtherDeviceCase{"HangUpWhilePollingOtherDevice", Change::HangUpWhilePolling, true},
                    OtherDeviceCase{"HangUpInWriteOtherDevice", Change::HangUpInWrite, true},
                    OtherDeviceCase{"HangUpInWriteSameDevice", Change::HangUpInWrite, false}),
    [](const testing::TestParamInfo<OtherDeviceCase>& info) { return std::string(info.param.name); });

}  // namespace
