// Parameter read and write end to end against the simulated device.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <thread>

#include "ConfigToolFixture.h"
#include "Module1.h"
#include "ThermometerBar.h"
#include "forms/FormTimer.h"
#include "protocol/SCommands.h"

namespace {

class ReadWriteTest : public ConfigToolFixture {
 protected:
  Form1& Connect(bool pt100 = true) {
    m_port = &AttachDevice(4, pt100);
    WriteIni(Ini(1, "porta_com=COM4"));
    return LoadForm();
  }
  void SetFaults(const sim::SimFaults& faults) { m_port->SetFaults(faults); }
  static bool Yellow(const QLineEdit* e) {
    return e->palette().color(QPalette::Base) == QColor(0xFF, 0xFF, 0x80);
  }
  sim::SimPort* m_port = nullptr;
};

TEST_F(ReadWriteTest, ReadShowsEveryParameterAndStartsPolling) {
  Form1& f = Connect();
  sim::SimKelvastT& d = Device();
  d.SetByte(SADDR_OUTPUT_TYPE, 1);
  d.SetByte(SADDR_ACTION, 1);
  d.SetByte(SADDR_HOLD, 1);
  d.SetWord(SADDR_THRESHOLD_MAX, 0xFF9C);  // -100 tenths
  d.SetWord(SADDR_THRESHOLD_MIN, 0x7FFF);
  d.SetWord(SADDR_SERIAL, 0xFFFF);
  d.SetWord(SADDR_LOT, 7);
  f.Com_LETT_Click();
  EXPECT_EQ(f.Label_TP->text(), QStringLiteral("Pt100"));
  EXPECT_EQ(f.Label_TU->text(), QStringLiteral("NPN"));
  EXPECT_EQ(f.Combo2->currentText(), QStringLiteral("FREDDO"));
  EXPECT_EQ(f.Combo3->currentText(), QStringLiteral("OFF"));
  EXPECT_EQ(f.Combo1->currentText(), QStringLiteral("ON"));
  EXPECT_EQ(f.TextI[0]->text(), QStringLiteral("-10,0"));
  EXPECT_EQ(f.TextI[1]->text(), QStringLiteral("3276,7"));
  EXPECT_EQ(f.Set_point_max, -100);
  EXPECT_EQ(f.Label_NS->text(), QStringLiteral("65535"));
  EXPECT_EQ(f.Label_LL->text(), QStringLiteral("0007"));
  EXPECT_TRUE(f.Timer1->Enabled());
  EXPECT_TRUE(f.Comm_IM->isEnabled());
  EXPECT_FALSE(f.ComCom->isEnabled());
  EXPECT_EQ(f.LampState(), 0);

  // Sensor byte 2 reads as Pt100 but shows whole numbers; lot 12345 keeps its digits; an action
  // byte the list has no entry for shows no selection.
  d.SetByte(SADDR_SENSOR_TYPE, 2);
  d.SetByte(SADDR_ACTION, 5);
  d.SetWord(SADDR_THRESHOLD_MAX, 0x8000);
  d.SetWord(SADDR_LOT, 12345);
  f.Com_LETT_Click();
  EXPECT_EQ(f.Label_TP->text(), QStringLiteral("Pt100"));
  EXPECT_EQ(f.TextI[0]->text(), QStringLiteral("-32768"));
  EXPECT_EQ(f.Label_LL->text(), QStringLiteral("12345"));
  EXPECT_EQ(f.Combo2->currentIndex(), -1);
  EXPECT_EQ(Module1::AZIONE_SEL, 10);

  d.SetByte(SADDR_SENSOR_TYPE, 0);
  d.SetWord(SADDR_THRESHOLD_MAX, 0xFF9C);
  f.Com_LETT_Click();
  EXPECT_EQ(f.Label_TP->text(), QStringLiteral("TCK"));
  EXPECT_EQ(f.TextI[0]->text(), QStringLiteral("-100"));
}

TEST_F(ReadWriteTest, SilentDeviceAsksOnceAndNoClearsTheForm) {
  Form1& f = Connect();
  sim::SimFaults silent;
  silent.silent = true;
  SetFaults(silent);
  Answer(plat::IDNO);
  f.Com_LETT_Click();
  EXPECT_EQ(m_port->Requests(), 1);  // the second and third reads are not sent
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, CommQuestion("Si e' presentato un errore di comunicazione.",
                                          "Si desidera riprovare?"));
  EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Kelvast"));
  EXPECT_EQ(m_boxes[0].style, plat::MB_YESNO | plat::MB_ICONSTOP);
  EXPECT_EQ(f.LampState(), 2);
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_FALSE(f.Comm_IM->isEnabled());
  EXPECT_TRUE(f.ComCom->isEnabled());
  EXPECT_EQ(f.Label_TP->text(), QStringLiteral("///"));
  EXPECT_EQ(f.Label_TE->text(), QStringLiteral("//"));
  EXPECT_EQ(f.TextI[0]->text(), QStringLiteral("//"));
  EXPECT_TRUE(f.Combo2->currentText().isEmpty());
  EXPECT_EQ(f.PictureT->WidthTwips(), 0);
}

TEST_F(ReadWriteTest, PartialAnswersFailAndYesKeepsWhatWasShown) {
  Form1& f = Connect();
  // The first read is answered, then the device gives only the echo and two bytes.
  sim::SimFaults faults;
  faults.partialReply = 2;
  Device().SetByte(SADDR_ACTION, 1);
  f.Com_LETT_Click();  // all fine first
  ASSERT_TRUE(m_boxes.empty());
  SetFaults(faults);
  Answer(plat::IDYES);
  f.Com_LETT_Click();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(f.Label_TP->text(), QStringLiteral("Pt100"));  // shown before, kept on Yes
  EXPECT_EQ(f.Combo2->currentIndex(), 1);
  EXPECT_TRUE(f.Timer1->Enabled());
  EXPECT_TRUE(f.Comm_IM->isEnabled());
  EXPECT_FALSE(f.ComCom->isEnabled());
}

TEST_F(ReadWriteTest, WriteCorrectsPt100EntriesAndReadsBack) {
  Form1& f = Connect();
  f.Com_LETT_Click();
  struct Case {
    const char* max;
    const char* min;
    uint16_t wantMax, wantMin;
    const char* shownMax;  // entry text right after the write's read-back
    bool maxMarked, minMarked;
  } cases[] = {
      {"600", "20", 5000, 200, "500,0", true, false},
      {"400", "600", 6000, 6000, "600,0", true, false},
      {"50", "-150", 500, 0xFC18, "50,0", false, true},
      {"12.25", "0", 122, 0, "12,2", false, false},
      {"12,5", "-1", 125, 0xFFF6, "12,5", false, false},  // the shown separator reads back
      {"abc", "-5000", 0, 0xFC18, "0,0", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    f.TextI[0]->setText(QString::fromUtf8(c.max));
    f.TextI[1]->setText(QString::fromUtf8(c.min));
    f.Combo2->setCurrentIndex(1);
    // The read-back clears the marks; look at them through the texts written instead.
    f.Comm_IM_Click();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MAX), c.wantMax);
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), c.wantMin);
    EXPECT_EQ(Device().Byte(SADDR_ACTION), 1);
    EXPECT_EQ(f.TextI[0]->text(), QString::fromUtf8(c.shownMax));
    EXPECT_FALSE(Yellow(f.TextI[0]));
    EXPECT_TRUE(f.ProgressBar1->isHidden());
  }
}

TEST_F(ReadWriteTest, WriteCorrectsThermocoupleEntries) {
  Form1& f = Connect(false);
  f.Com_LETT_Click();
  struct Case {
    const char* max;
    const char* min;
    int16_t wantMax, wantMin;
  } cases[] = {
      {"1500", "20", 1100, 20},   // bytes 4 and 76
      {"200", "300", 200, 200},   // the minimum comes down to the maximum
      {"100", "-50", 100, -50},   // negative degrees keep their sign
      {"2.5", "0.5", 2, 0},       // halves to the even neighbour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    f.TextI[0]->setText(QString::fromUtf8(c.max));
    f.TextI[1]->setText(QString::fromUtf8(c.min));
    f.Comm_IM_Click();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(static_cast<int16_t>(Device().Word(SADDR_THRESHOLD_MAX)), c.wantMax);
    EXPECT_EQ(static_cast<int16_t>(Device().Word(SADDR_THRESHOLD_MIN)), c.wantMin);
    EXPECT_EQ(f.TextI[1]->text(), QString::number(c.wantMin));
  }
}

TEST_F(ReadWriteTest, WriteStopsWhereTheEchoFails) {
  Form1& f = Connect();
  f.Com_LETT_Click();
  f.Combo2->setCurrentIndex(1);
  f.Combo3->setCurrentIndex(1);
  f.Combo1->setCurrentIndex(1);
  f.TextI[0]->setText(QStringLiteral("600"));
  // Addresses 3 and 4 are written, then the device falls silent (the next frame leaves at
  // least one 50 ms pause after the second answer).
  const int before = m_port->Requests();
  std::thread silencer([&] {
    m_port->WaitForRequests(before + 2, std::chrono::seconds(10));
    sim::SimFaults silent;
    silent.silent = true;
    SetFaults(silent);
  });
  int progressAtQuestion = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    progressAtQuestion = f.ProgressBar1->value();
    EXPECT_TRUE(f.ProgressBar1->isVisible() || !f.isVisible());
    return plat::IDNO;
  });
  f.Comm_IM_Click();
  silencer.join();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(progressAtQuestion, 5);
  EXPECT_EQ(Device().Byte(SADDR_ACTION), 1);
  EXPECT_EQ(Device().Byte(SADDR_EMERGENCY), 1);
  EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MAX), 1000);  // unchanged
  EXPECT_TRUE(Yellow(f.TextI[0]));  // the correction stays until the next read
  EXPECT_EQ(f.TextI[0]->text(), QStringLiteral("500,0"));
  EXPECT_FALSE(f.Timer1->Enabled());  // No stops the polling
  EXPECT_TRUE(f.ProgressBar1->isHidden());
}

TEST_F(ReadWriteTest, LanguageSwitchKeepsTheActionReadLast) {
  Form1& f = Connect();
  Device().SetByte(SADDR_ACTION, 1);
  f.Com_LETT_Click();
  f.Combo2->setCurrentIndex(0);  // chosen, not written
  f.Option3->click();
  EXPECT_EQ(f.Combo2->itemText(0), QStringLiteral("WARM"));
  EXPECT_EQ(f.Combo2->currentText(), QStringLiteral("KALT"));

  f.Command1_Click();  // STOP forgets the action
  f.Option2->click();
  EXPECT_EQ(f.Combo2->count(), 2);
  EXPECT_EQ(f.Combo2->currentIndex(), -1);
  EXPECT_EQ(f.Combo2->itemText(1), QStringLiteral("COOL"));
  EXPECT_FALSE(f.Timer1->Enabled());
  EXPECT_TRUE(f.ComCom->isEnabled());
  EXPECT_TRUE(f.MSComm1.PortOpen());
  EXPECT_EQ(f.Label_AL->text(), QStringLiteral("///"));
}

}  // namespace
