// The live temperature: decoding, the bar, the alarm text and the failure question.
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>

#include "ConfigToolFixture.h"
#include "ThermometerBar.h"
#include "forms/FormTimer.h"
#include "protocol/SCommands.h"

namespace {

class PollingTest : public ConfigToolFixture {
 protected:
  Form1& Connect(bool pt100) {
    m_port = &AttachDevice(2, pt100);
    WriteIni(Ini(1, "porta_com=COM2"));
    Form1& f = LoadForm();
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);  // the test ticks by hand
    return f;
  }
  sim::SimPort* m_port = nullptr;
};

TEST_F(PollingTest, Pt100ValuesTextsAndBar) {
  Form1& f = Connect(true);
  struct Case {
    double degrees;
    const char* text;
    double bar;
  } cases[] = {
      {25.3, "25,3°", 2222.21},  {-12.3, "-12,3°", 1626.89}, {0.0, "0,0°", 1825},
      {0.5, "0,5°", 1832.85},   {500.0, "500,0°", 9675},    {500.1, "out range", 9676.57},
      {-100.0, "-100,0°", 250},  {-100.1, "out range", 248.43}, {-130.0, "out range", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Device().SetTemperature(c.degrees);
    f.Timer1_Timer();
    EXPECT_EQ(f.Label_TE->text(), QString::fromUtf8(c.text));
    EXPECT_NEAR(f.PictureT->WidthTwips(), c.bar, 0.01);
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PollingTest, ThermocoupleValuesAndAlarm) {
  Form1& f = Connect(false);
  Device().SetTemperature(1000);  // above the device's maximum of 300: alarm
  f.Timer1_Timer();
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral(" 1000°"));
  EXPECT_NEAR(f.PictureT->WidthTwips(), 8790, 0.01);
  EXPECT_EQ(f.Label_AL->text(), QStringLiteral("ON"));
  Device().SetTemperature(100);
  f.Timer1_Timer();
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral(" 100°"));
  EXPECT_EQ(f.Label_AL->text(), QStringLiteral("OFF"));
}

TEST_F(PollingTest, EchoOnlyDeviceAsksAndNoStopsPolling) {
  Form1& f = Connect(true);
  sim::SimFaults echoOnly;
  echoOnly.echoOnly = true;
  m_port->SetFaults(echoOnly);
  Answer(plat::IDYES);
  f.Timer1_Timer();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(f.LampState(), 2);
  f.Timer1->SetEnabled(true);
  Answer(plat::IDNO);
  // Let the timer run: the next tick asks again; No clears and stops.
  EXPECT_TRUE(QTest::qWaitFor([&] { return m_boxes.size() == 2; }, 5000));
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_TRUE(f.ComCom->isEnabled());
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral("//"));
  EXPECT_FALSE(f.Comm_IM->isEnabled());
}

TEST_F(PollingTest, TicksDoNotRunWhileAQuestionIsOpen) {
  Form1& f = Connect(true);
  sim::SimFaults silent;
  silent.silent = true;
  m_port->SetFaults(silent);
  int requestsDuringBox = -1;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    const int before = m_port->Requests();
    f.Timer1->Tick();  // a tick that falls due inside the question
    f.Comm_IM_Click();
    requestsDuringBox = m_port->Requests() - before;
    return plat::IDNO;
  });
  f.Timer1_Timer();
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(requestsDuringBox, 0);
}

// White pixels in the bar's picture at the Pt100 scale's zero (1825 twips from the left).
int ZeroMarkPixels(ThermometerBar& bar) {
  const QImage picture = bar.grab().toImage();
  const int x = 2 + static_cast<int>(1825 / ThermometerBar::kTwipsPerPixel + 0.5);
  int white = 0;
  for (int dx = -1; dx <= 1; ++dx)
    for (int y = 0; y < picture.height(); ++y)
      if (picture.pixelColor(x + dx, y) == QColor(Qt::white)) ++white;
  return white;
}

// Only the thermocouple (type 0) has its bar scale from the left edge; every other sensor type
// is drawn on the scale with the zero inside the bar, and shows its zero mark.
TEST_F(PollingTest, BarScaleAndZeroMarkForEverySensorType) {
  Form1& f = Connect(true);
  struct Case {
    int type;
    double degrees;  // the status value is tenths for any type but 0
    const char* text;
    double bar;
    bool zeroMark;
  } cases[] = {
      {0, 25, " 25°", 219.75, false},
      {1, 2.5, "2,5°", 1864.25, true},
      {2, 2.5, " 25°", 1864.25, true},
      {7, 0, " 0°", 1825, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Device().SetByte(SADDR_SENSOR_TYPE, static_cast<uint8_t>(c.type));
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    Device().SetTemperature(c.degrees);
    f.Timer1_Timer();
    EXPECT_EQ(f.Label_TE->text(), QString::fromUtf8(c.text));
    EXPECT_NEAR(f.PictureT->WidthTwips(), c.bar, 0.01);
    EXPECT_EQ(f.PictureT->ZeroMark(), c.zeroMark ? 1825 : -1);
    EXPECT_EQ(ZeroMarkPixels(*f.PictureT) > 10, c.zeroMark);
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PollingTest, StopEndsPollingAndKeepsThePort) {
  Form1& f = Connect(true);
  f.Timer1->SetEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.Label_TE->text() != QStringLiteral("//"); }, 5000));
  EXPECT_GT(ZeroMarkPixels(*f.PictureT), 10);  // a Pt100 bar carries its zero mark
  f.Command1->click();
  EXPECT_EQ(ZeroMarkPixels(*f.PictureT), 0);  // the empty bar shows no mark
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral("//"));
  EXPECT_EQ(f.Label_NS->text(), QStringLiteral("///"));
  EXPECT_TRUE(f.ComCom->isEnabled());
  EXPECT_TRUE(f.MSComm1.PortOpen());
}


// The adapter is unplugged while the program polls, and the device comes back under the same port
// name. A port that hung up counts as closed: Yes, and READ after No, open the port the list names
// again before the next exchange. While nothing is plugged in the question comes back; once the
// device is back the polling goes on and the question stops. No descriptor of the dead port stays.
class HangUpTest : public PollingTest, public testing::WithParamInterface<bool> {
 protected:
  // Descriptors of this process that lead to a pseudo-terminal whose other side is gone.
  static int DeadTerminals() {
    int dead = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
      if (!ec && target.rfind("/dev/pts/", 0) == 0 && target.find("(deleted)") != std::string::npos) ++dead;
    }
    return dead;
  }
};

TEST_P(HangUpTest, YesOrReadOpensThePortAgainAndPollingGoesOn) {
  const bool yes = GetParam();
  Form1& f = Connect(true);
  ASSERT_TRUE(f.ParametersRead());
  f.Timer1->SetEnabled(true);
  sim::SimPort* back = nullptr;
  int questions = 0;
  auto plugBack = [&] {
    back = &AttachDevice(2, true);
    Device().SetTemperature(33.3);
  };
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    EXPECT_EQ(call.style, plat::MB_YESNO | plat::MB_ICONSTOP);
    // Yes at the first question finds nothing to open yet; the device is back for the second.
    if (++questions == 2 && yes) plugBack();
    return yes ? plat::IDYES : plat::IDNO;
  });
  m_port->Stop();  // unplugged
  if (yes) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Label_TE->text() == QStringLiteral("33,3°"); }, 5000));
  } else {
    ASSERT_TRUE(QTest::qWaitFor([&] { return questions == 1; }, 5000));
    EXPECT_FALSE(f.Timer1->Enabled());
    plugBack();
    f.Com_LETT_Click();
    EXPECT_TRUE(f.ParametersRead());
    EXPECT_EQ(f.Label_NS->text(), QStringLiteral("165"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Label_TE->text() == QStringLiteral("33,3°"); }, 5000));
  }
  // The polling goes on on the new port, and nothing is asked any more.
  const int asked = back->Requests();
  EXPECT_TRUE(QTest::qWaitFor([&] { return back->Requests() >= asked + 5; }, 10000));
  EXPECT_EQ(questions, yes ? 2 : 1);
  EXPECT_EQ(DeadTerminals(), 0);
  f.Timer1->SetEnabled(false);
}

INSTANTIATE_TEST_SUITE_P(Answers, HangUpTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Yes" : "NoThenRead");
                         });

}  // namespace
