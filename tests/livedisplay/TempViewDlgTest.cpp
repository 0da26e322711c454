// The live display against simulated devices on pseudo-terminals, offscreen.
#include <QLocale>

#include <set>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TempViewIds.h"
#include "protocol/CalibrationLine.h"
#include "protocol/TemperatureConversions.h"
#include "registry/RegistryStore.h"
#include "ui/Resources.h"

namespace {

const RecordingDevice::Frame kReadSensorType = {0xC0, 0x00, 0x3A, 0x05};
const RecordingDevice::Frame kReadAction = {0xC0, 0x00, 0x08};

double Number(const QString& text) { return text.toDouble(); }

}  // namespace

TEST_F(LiveDisplayTest, ResistiveBoardShowsReadingGaugeLampAndDeviceData) {
  sim::SimKelvastD& device = StartKelvastD(FAMILY_RESISTIVE, 21.5);
  // The reading never depends on the user's number format.
  QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
  CTempViewDlg dlg;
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
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Lamp(dlg), 0x002800);
  // The live display leaves the library link closed.
  EXPECT_FALSE(g_serialLink.IsActive());
  EXPECT_EQ(lamp, (std::set<long>{0x002800, 0x005000, 0x00A000, 0x00FF00}));
}
