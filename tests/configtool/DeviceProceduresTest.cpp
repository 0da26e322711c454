// Calibration procedures, restore defaults and the further device commands.
#include <QLabel>

#include <chrono>

#include "CalibratorPort.h"
#include "ConfigToolFixture.h"
#include "Module1.h"
#include "registry/RegistryStore.h"
#include "forms/FormTimer.h"
#include "protocol/SCommands.h"
#include "simulator/SimDevice.h"

namespace {

// A calibrator that sends every byte straight back, heard only at 9600 baud.
class EchoCalibrator : public sim::SimDevice {
 public:
  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override {
    // Each byte gets an answer of its own, so the port counts one request per byte: a seven-byte
    // frame adds 7 to Requests().
    for (size_t i = 0; i < size; ++i) answers.push_back({{data[i]}, {}});
  }
  void ResetInput() override {}
  uint32_t Baud() const override { return 9600; }
};

class DeviceProceduresTest : public ConfigToolFixture {
 protected:
  // The port and the ini file must be in place before LoadForm, whose start-up uses them. Both
  // name COM7, which leaves COM8 free for a calibrator.
  Form1& Connect() {
    m_port = &AttachDevice(7);
    WriteIni(Ini(1, "porta_com=COM7"));
    return LoadForm();
  }
  sim::SimPort* m_port = nullptr;
};

TEST_F(DeviceProceduresTest, FramesAndChecksums) {
  // The last byte brings the sum of all seven to a multiple of 256: 0x53 + 0x06 = 0x59, and 0x100
  // - 0x59 = 0xA7. The explicit length 7 keeps the zero bytes, at which a plain literal would end.
  EXPECT_EQ(Form1::Frame(SCMD_STATUS, 0, 0, 0, 0), std::string("S\x06\0\0\0\0\xA7", 7));
  EXPECT_EQ(Form1::Frame(SCMD_WRITE_TWO, 1, 2, 0, 0), std::string("S\x0A\x01\x02\0\0\xA0", 7));
  EXPECT_EQ(Form1::Frame(SCMD_BOOT_MODE, 0, 0, 0, 0).back(), '\xA2');
  EXPECT_EQ(Form1::Frame(SCMD_READ, 0, SADDR_CALIBRATION, 6, 0), std::string("S\x01\0\x28\x06\0\x7E", 7));
  EXPECT_EQ(Form1::CeckSUM(std::string("S\xAD", 2)), '\0');  // a sum of 256
  // Negative numbers come out as 16-bit two's complement: 65536 - 1000 = 64536 = FC18. The half in
  // 122.5 below is dropped, giving 122 = 7A.
  EXPECT_EQ(Form1::FEX4(-1000), QStringLiteral("FC18"));
  EXPECT_EQ(Form1::FEX4(0), QStringLiteral("0000"));
  EXPECT_EQ(Form1::FEX4(5000), QStringLiteral("1388"));
  EXPECT_EQ(Form1::FEX4(122.5), QStringLiteral("007A"));
  // DECI changes its argument to upper case in place, so it needs a variable: "fc" becomes "FC"
  // and yields 15 x 16 + 12 = 252.
  QString fc = QStringLiteral("fc");
  EXPECT_EQ(Form1::DECI(fc), 252);
  EXPECT_EQ(fc, QStringLiteral("FC"));
  EXPECT_EQ(Form1::FEX(10), QStringLiteral("0A"));
  EXPECT_EQ(Form1::PUNTO(QStringLiteral("12,5")), QStringLiteral("12.5"));
}

TEST_F(DeviceProceduresTest, SingleByteReadAndWrite) {
  Form1& f = Connect();
  // 255 must come back as 255 and not as -1, which is the result for a failed read.
  Device().SetByte(20, 255);
  EXPECT_EQ(f.MONO_LEGGI(20), 255);
  // MONO_SCRIVI drops the sign and leaves the result in the caller's variable: -5 is written and
  // handed back as 5.
  int16_t value = -5;
  EXPECT_EQ(f.MONO_SCRIVI(21, value), 0);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(Device().Byte(21), 5);
  value = 200;
  EXPECT_EQ(f.MONO_SCRIVI(21, value), 0);
  EXPECT_EQ(Device().Byte(21), 200);
  const int sent = m_port->Requests();
  value = 300;
  EXPECT_EQ(f.MONO_SCRIVI(21, value), 2);
  // The one int16_t value whose magnitude does not fit the type, so dropping the sign cannot bring
  // it into range; it is refused with 2, like 300.
  value = -32768;
  EXPECT_EQ(f.MONO_SCRIVI(21, value), 2);
  EXPECT_EQ(m_port->Requests(), sent);  // nothing sent
  // An address no byte can carry is not sent either (not cut to its low byte).
  value = 5;
  // 256 + 21 has the low byte 21. Cut to that, the write would replace the 200 stored there, which
  // the check of Byte(21) below would show.
  EXPECT_EQ(f.MONO_SCRIVI(256 + 21, value), 2);
  EXPECT_EQ(f.MONO_LEGGI(256 + 20), -1);
  EXPECT_EQ(Form1::Frame(SCMD_WRITE, 0, 3, -1, 0), "");
  // Frame returns an empty string for a value it cannot encode, and TRASMETTI answers that with
  // "Timeout" without sending.
  EXPECT_EQ(f.TRASMETTI("", 0.5, 10), "Timeout");
  EXPECT_EQ(m_port->Requests(), sent);
  EXPECT_EQ(Device().Byte(21), 200);
  sim::SimFaults silent;
  silent.silent = true;
  m_port->SetFaults(silent);
  EXPECT_EQ(f.MONO_LEGGI(20), -1);
  EXPECT_EQ(f.TRASMETTI(Form1::Frame(SCMD_STATUS, 0, 0, 0, 0), 0.5, 13), "Timeout");
  sim::SimFaults echoOnly;
  echoOnly.echoOnly = true;
  m_port->SetFaults(echoOnly);
  const std::string frame = Form1::Frame(SCMD_STATUS, 0, 0, 0, 0);
  // Whatever arrived before the time ran out stays in front of "Timeout", here the echo of the
  // frame.
  EXPECT_EQ(f.TRASMETTI(frame, 0.5, 13), frame + "Timeout");
}

TEST_F(DeviceProceduresTest, FurtherCommands) {
  Form1& f = Connect();
  double h = 1, l = 2;
  EXPECT_EQ(f.ALL_SCRIVI(h, l), 0);
  double big = 256;
  EXPECT_EQ(f.ALL_SCRIVI(big, l), 1);
  double x = 0;
  EXPECT_EQ(f.BOOT_MODE(x), 0);
  int16_t unused = 0;
  // The device sends tenths of a degree as a signed 16-bit number, so the last big cases are its
  // limits: 3276.7 is 32767 and -3276.8 is -32768. The comma comes from the Italian locale set by
  // the fixture.
  struct Case {
    double degrees;
    const char* text;
  } cases[] = {{25.0, "25,0°"}, {510.0, "510,0°"}, {-1.0, "-1,0°"}, {3276.7, "3276,7°"},
               {-3276.8, "-3276,8°"}, {0, "0,0°"}};
  for (const Case& c : cases) {
    Device().SetTemperature(c.degrees);
    EXPECT_EQ(f.TEMPERATURA(unused), QString::fromUtf8(c.text));
  }
  sim::SimFaults silent;
  silent.silent = true;
  m_port->SetFaults(silent);
  EXPECT_EQ(f.ALL_SCRIVI(h, l), 1);
  // BOOT_MODE reports 0 on a silent line too, so its result does not show whether the device heard
  // it.
  EXPECT_EQ(f.BOOT_MODE(x), 0);
  EXPECT_TRUE(m_boxes.empty());
  // Switched on here so that the check below proves TEMPERATURA stopped it after the error.
  f.Timer1->SetEnabled(true);
  Answer(plat::IDNO);
  EXPECT_EQ(f.TEMPERATURA(unused), QString());
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(f.LampState(), 2);
}

TEST_F(DeviceProceduresTest, FinalPhaseShowsTheValueAndReadsCalibration) {
  Form1& f = Connect();
  Device().SetTemperature(30.0);  // the device answers 300
  int16_t point = 1;
  int16_t x = 1;
  // The failed run leaves its phase text showing, which gives FASE_SENZA_CAL a visible label to
  // fill and hide.
  EXPECT_EQ(f.CALIB_AUTO(x), 1);  // no calibrator: phase 1 fails
  EXPECT_TRUE(f.Label_ca[1]->isVisibleTo(&f));
  EXPECT_EQ(f.Label_ca[1]->text(), QStringLiteral("Set termocoppia K - fase 1/4"));
  f.FASE_SENZA_CAL(point);
  // The plain number from the device, in tenths and with a leading space, not the formatted
  // "30,0°".
  EXPECT_EQ(f.Label_ca[1]->text(), QStringLiteral(" 300"));
  EXPECT_FALSE(f.Label_ca[1]->isVisibleTo(&f));
  EXPECT_EQ(f.m_calibrationValues[0], 0x00FA);
  EXPECT_EQ(f.m_calibrationValues[2], 0x2710);
  EXPECT_EQ(f.SENZA_CAL, 0);

  sim::SimFaults silent;
  silent.silent = true;
  m_port->SetFaults(silent);
  f.Timer1->SetEnabled(true);
  Answer(plat::IDNO);
  // With the line dead, the final phase must still tidy up: the timer stops, the label is hidden
  // and the normal cursor returns.
  point = 0;
  f.FASE_FINALE(point);
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_FALSE(f.Label_ca[0]->isVisibleTo(&f));
  EXPECT_EQ(f.cursor().shape(), Qt::ArrowCursor);
}

TEST(CalibratorPortText, PortNamesFromTheSetting) {
  // 0 stands for "no such port". Case and surrounding blanks do not matter, but the whole text
  // must be COM and a number from 1 to 255, so "COM8:" fails.
  struct Case {
    const char* text;
    int port;
  } cases[] = {{"COM8", 8}, {"com12", 12}, {" COM3 ", 3}, {"COM255", 255}, {"COM256", 0},
               {"COM0", 0},  {"COM", 0},      {"8", 0},     {"COM-1", 0},    {"COM8:", 0}};
  for (const Case& c : cases) EXPECT_EQ(CalibratorPort::PortNumber(c.text), c.port) << c.text;
}

// The calibrator answers on the port its setting names, at the line settings given there.
TEST_F(DeviceProceduresTest, CalibratorOnItsConfiguredPortPassesEveryPoint) {
  Form1& f = Connect();
  sim::SimPort calibrator(std::make_shared<EchoCalibrator>());
  ASSERT_TRUE(calibrator.Start());
  ASSERT_TRUE(calibrator.LinkAt(m_ports + "/COM8"));
  plat::RegistryStore store;
  ASSERT_TRUE(store.SetString(CalibratorPort::kKey, CalibratorPort::kPortValue, "com8"));
  // The rate has to match EchoCalibrator::Baud(); a mismatch would show up in IgnoredBytes().
  ASSERT_TRUE(store.SetString(CalibratorPort::kKey, CalibratorPort::kSettingsValue, "9600,N,8,1"));

  int16_t x = 9;
  EXPECT_EQ(f.CALIB_AUTO(x), 0);  // phases 1 and 2 only
  // Two phases of one seven-byte frame each, counted byte by byte: 2 x 7 = 14.
  EXPECT_EQ(calibrator.Requests(), 14);
  EXPECT_EQ(calibrator.IgnoredBytes(), 0u);
  EXPECT_EQ(f.Label_ca[9]->text(), QStringLiteral("Set Rject,ITS90, °C, Out - fase 2/4"));
  EXPECT_FALSE(f.Label_ca[9]->isVisibleTo(&f));
  EXPECT_FALSE(f.MSComm2.PortOpen());  // opened for the procedure only

  // Every point's frame passes with an echoing calibrator, 25.0 and 510.0 °C included; the
  // countdown follows phase 3.
  f.SEC_CAL = 5;
  int sent = 14;
  for (int16_t point : {0, 1, 2}) {
    SCOPED_TRACE(point);
    x = point;
    EXPECT_EQ(f.CALIB_AUTO(x), 0);
    // Points 0 to 2 go through a third frame as well, 3 x 7 = 21 bytes, so the total runs from 14
    // to 35, 56 and 77.
    sent += 21;
    EXPECT_EQ(calibrator.Requests(), sent);
    EXPECT_TRUE(f.Label_ca[point]->text().startsWith(QStringLiteral("Contdown sec.    ")));
    EXPECT_TRUE(f.Label_ca[point]->text().contains(u',')) << f.Label_ca[point]->text().toStdString();
  }
  EXPECT_EQ(f.LampState(), 0);

  // A frame with a value no byte can carry is not sent (not cut to its low byte).
  ASSERT_TRUE(CalibratorPort::Open(f.MSComm2));
  // 256 + 19 is the third value, yet the count must not move at all: the two valid bytes before it
  // are held back too.
  EXPECT_EQ(f.MANDA(1, 27, 256 + 19, 236, 0, 0, 127), 1);
  EXPECT_EQ(calibrator.Requests(), sent);
  f.MSComm2.SetPortOpen(false);
}

// A calibrator that cannot be reached ends the procedure after phase 1's frame, each byte
// waiting no longer than its time-out; the port is left closed.
TEST_F(DeviceProceduresTest, UnreachableCalibratorEndsAfterPhaseOne) {
  Form1& f = Connect();
  AttachSilentPort(8);
  // In turn: no setting at all, a port without line settings, a parity letter that does not exist,
  // and a port with nothing attached.
  struct Case {
    const char* port;  // nullptr: no setting
    const char* settings;
  } cases[] = {{nullptr, nullptr}, {"COM8", nullptr}, {"COM8", "9600,X,8,1"}, {"COM9", "9600,N,8,1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port ? c.port : "none");
    plat::RegistryStore store;
    // Clears what the previous case stored, so a nullptr really means that the value is absent.
    store.DeleteKey(CalibratorPort::kKey);
    if (c.port) store.SetString(CalibratorPort::kKey, CalibratorPort::kPortValue, c.port);
    if (c.settings) store.SetString(CalibratorPort::kKey, CalibratorPort::kSettingsValue, c.settings);
    int16_t x = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.CALIB_AUTO(x), 1);
    // At most 1 s + 6 x 0.5 s of time-outs and 0.8 s of pauses (the test's clock runs faster).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(f.Label_ca[0]->text(), QStringLiteral("Set termocoppia K - fase 1/4"));
    EXPECT_FALSE(f.MSComm2.PortOpen());
  }
}

TEST_F(DeviceProceduresTest, RestoreDefaultsAsksFirst) {
  Form1& f = Connect();
  // A value other than the default, so that the 0 found after the restore proves that it was
  // written.
  Device().SetByte(SADDR_ACTION, 1);
  const int before = m_port->Requests();
  Answer(plat::IDCANCEL);
  f.SET_DEFAULT();
  EXPECT_EQ(m_port->Requests(), before);
  EXPECT_EQ(m_boxes.back().caption, QStringLiteral("Conferma"));
  EXPECT_EQ(m_boxes.back().style, plat::MB_OKCANCEL);
  Answer(plat::IDOK);
  f.SET_DEFAULT();
  EXPECT_EQ(Device().Byte(SADDR_ACTION), 0);

  sim::SimFaults silent;
  silent.silent = true;
  m_port->SetFaults(silent);
  // One answer for the confirmation and one for the error box. With the two confirmations above,
  // that makes the four boxes counted below.
  Answer(plat::IDOK);
  Answer(plat::IDOK);
  f.SET_DEFAULT();
  ASSERT_EQ(m_boxes.size(), 4u);
  EXPECT_EQ(m_boxes.back().text, QStringLiteral("Si e' presentato un errore di comunicazione"));
  EXPECT_EQ(m_boxes.back().style, plat::MB_OK | plat::MB_ICONSTOP);
  EXPECT_EQ(f.LampState(), 2);
}

}  // namespace
