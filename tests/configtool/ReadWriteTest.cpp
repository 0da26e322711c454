// Parameter read and write end to end against the simulated device.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QEvent>
#include <array>
#include <utility>
#include <vector>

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

// Remembers which entries turned light yellow (corrected) while the write ran; the read-back
// after a complete write sets them white again.
class MarkWatch : public QObject {
 public:
  explicit MarkWatch(Form1& f) : m_form(f) {
    for (QLineEdit* e : f.TextI) e->installEventFilter(this);
  }
  ~MarkWatch() override {
    for (QLineEdit* e : m_form.TextI) e->removeEventFilter(this);
  }
  bool Marked(int element) const { return m_marked[element]; }
  void Clear() { m_marked = {false, false}; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::PaletteChange) {
      for (int i = 0; i < 2; ++i) {
        if (o == m_form.TextI[i] &&
            m_form.TextI[i]->palette().color(QPalette::Base) == QColor(0xFF, 0xFF, 0x80))
          m_marked[i] = true;
      }
    }
    return false;
  }

 private:
  Form1& m_form;
  std::array<bool, 2> m_marked{};
};

// The decimal cases under a comma locale and a point locale: the entries are written and read
// back with the user's separator, and '.' is always taken.
class WriteLocaleTest : public ReadWriteTest, public testing::WithParamInterface<QLocale> {};

TEST_P(WriteLocaleTest, WriteCorrectsPt100EntriesAndReadsBack) {
  QLocale::setDefault(GetParam());
  Form1& f = Connect();
  f.Com_LETT_Click();
  const QString sep = GetParam().decimalPoint();
  auto local = [&](const char* text) { return QString::fromUtf8(text).replace(u',', sep); };
  struct Case {
    const char* max;  // ',' stands for the locale's separator
    const char* min;
    uint16_t wantMax, wantMin;
    const char* shownMax;  // entry text after the write's read-back
    bool maxMarked, minMarked;
  } cases[] = {
      {"600", "20", 5000, 200, "500,0", true, false},
      {"400", "600", 6000, 6000, "600,0", true, false},
      {"50", "-150", 500, 0xFC18, "50,0", false, true},
      {"12.25", "0", 122, 0, "12,2", false, false},
      {"12,5", "-1", 125, 0xFFF6, "12,5", false, false},
      {" 7 ", "+3", 70, 30, "7,0", false, false},
      {"-4000", "-5000", 0x8000, 0xFC18, "-3276,8", true, true},  // brought into 16 bits
  };
  MarkWatch watch(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    f.TextI[0]->setText(local(c.max));
    f.TextI[1]->setText(local(c.min));
    f.Combo2->setCurrentIndex(1);
    watch.Clear();
    f.Comm_IM_Click();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MAX), c.wantMax);
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), c.wantMin);
    EXPECT_EQ(Device().Byte(SADDR_ACTION), 1);
    EXPECT_EQ(watch.Marked(0), c.maxMarked);
    EXPECT_EQ(watch.Marked(1), c.minMarked);
    EXPECT_EQ(f.TextI[0]->text(), local(c.shownMax));
    EXPECT_FALSE(Yellow(f.TextI[0]));
    EXPECT_TRUE(f.ProgressBar1->isHidden());
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, WriteLocaleTest,
                         testing::Values(QLocale(QLocale::Italian, QLocale::Italy),
                                         QLocale(QLocale::English, QLocale::UnitedStates)),
                         [](const testing::TestParamInfo<QLocale>& info) {
                           return info.param.decimalPoint() == QStringLiteral(",")
                                      ? std::string("CommaLocale")
                                      : std::string("PointLocale");
                         });

// Without a read that succeeded whole, nothing on the form came from the device: the write
// refuses in the form's language and sends nothing.
TEST_F(ReadWriteTest, WriteRefusedUntilAReadHasSucceeded) {
  Form1& f = Connect();
  const sim::SimKelvastT::ByteMap held = Device().Map();
  auto refused = [&](const char* text) {
    Answer(plat::IDOK);
    const int before = m_port->Requests();
    f.Comm_IM_Click();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, QString::fromUtf8(text));
    EXPECT_EQ(m_boxes.back().style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    EXPECT_EQ(m_port->Requests(), before);
    EXPECT_EQ(Device().Map(), held);
    EXPECT_TRUE(f.ProgressBar1->isHidden());
  };
  // A fresh start: the button is disabled, but a press must still not write zeros.
  refused("Prima leggere i parametri del dispositivo (LEGGI). Nessun valore e' stato scritto.");

  struct Case {
    int answered;  // reads the device answers before it falls silent
    int language;
    const char* refusal;
  } cases[] = {
      {0, 2, "Read the device parameters first (READ). Nothing was written."},
      {1, 3, "Lesen Sie zuerst die Parameter des Geräts (Lesen). Es wurde nichts geschrieben."},
      {2, 1, "Prima leggere i parametri del dispositivo (LEGGI). Nessun valore e' stato scritto."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    f.Com_LETT_Click();  // a good read first: the failed one must undo it
    ASSERT_TRUE(f.ParametersRead());
    f.Option_Click(c.language);
    AnswerOnly(c.answered);
    Answer(plat::IDYES);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    AnswerOnly(-1);  // the device answers again
    ASSERT_TRUE(f.Comm_IM->isEnabled());
    refused(c.refusal);
  }
}

TEST_F(ReadWriteTest, WriteRefusesWhatHoldsNoValueAndSendsNothing) {
  Form1& f = Connect();
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  const sim::SimKelvastT::ByteMap held = Device().Map();
  struct Case {
    const char* max;
    const char* min;
    int list;              // -1 none; else 0 action, 1 start check, 2 hold
    const char* listText;  // what that list then shows (not one of its entries)
    const char* refusal;
  } cases[] = {
      {"//", "20", -1, "", "Il set point MAX non e' un numero. Nessun valore e' stato scritto."},
      {"100", "abc", -1, "", "Il set point min non e' un numero. Nessun valore e' stato scritto."},
      {"100", "", -1, "", "Il set point min non e' un numero. Nessun valore e' stato scritto."},
      {"12abc", "0", -1, "", "Il set point MAX non e' un numero. Nessun valore e' stato scritto."},
      {"1.2,5", "0", -1, "", "Il set point MAX non e' un numero. Nessun valore e' stato scritto."},
      {"100", "20", 0, "", "Scegliere un valore per \"Azione\". Nessun valore e' stato scritto."},
      {"100", "20", 2, "", "Scegliere un valore per \"Ritenzione stato\". Nessun valore e' stato scritto."},
      {"100", "20", 1, "ONN", "Scegliere un valore per \"Start Check\". Nessun valore e' stato scritto."},
  };
  QComboBox* lists[3] = {f.Combo2, f.Combo3, f.Combo1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    f.TextI[0]->setText(QString::fromUtf8(c.max));
    f.TextI[1]->setText(QString::fromUtf8(c.min));
    for (QComboBox* l : lists) l->setCurrentIndex(1);
    if (c.list >= 0) {
      if (!*c.listText) lists[c.list]->setCurrentIndex(-1);
      lists[c.list]->setEditText(QString::fromUtf8(c.listText));
    }
    Answer(plat::IDOK);
    const int before = m_port->Requests();
    f.Comm_IM_Click();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, QString::fromUtf8(c.refusal));
    EXPECT_EQ(m_port->Requests(), before);
    EXPECT_EQ(Device().Map(), held);
  }
  // A sensor type without a set-point coding, in English.
  f.Option_Click(2);
  Device().SetByte(SADDR_SENSOR_TYPE, 2);
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  Answer(plat::IDOK);
  const int before = m_port->Requests();
  f.Comm_IM_Click();
  EXPECT_EQ(m_boxes.back().text, QStringLiteral("Unknown sensor type (2). Nothing was written."));
  EXPECT_EQ(m_port->Requests(), before);

  // Under a point locale a comma is no decimal separator: "12,5" is refused, not sent as 12.
  Device().SetByte(SADDR_SENSOR_TYPE, 1);
  f.m_locale = QLocale(QLocale::English, QLocale::UnitedStates);
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  f.TextI[0]->setText(QStringLiteral("12,5"));
  Answer(plat::IDOK);
  f.Comm_IM_Click();
  EXPECT_EQ(m_boxes.back().text, QStringLiteral("The MAX set point is not a number. Nothing was written."));
  EXPECT_EQ(Device().Map()[SADDR_THRESHOLD_MAX], held[SADDR_THRESHOLD_MAX]);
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
  // The check reads the identity and the minimum left as read (three answers), addresses 3 and
  // 4 are written, then the device falls silent.
  AnswerOnly(5);
  int progressAtQuestion = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    progressAtQuestion = f.ProgressBar1->value();
    EXPECT_TRUE(f.ProgressBar1->isVisible() || !f.isVisible());
    return plat::IDNO;
  });
  f.Comm_IM_Click();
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

// A set point's two bytes belong together: a failure says plainly what the device did not
// confirm (a set point left with a new high byte and an old low byte included), and Yes writes
// the whole batch again with the values asked for.
TEST_F(ReadWriteTest, IncompleteWriteSaysWhatIsMissingAndYesWritesTheWholeBatchAgain) {
  Form1& f = Connect();
  f.Com_LETT_Click();
  struct Case {
    int answered;  // writes the device confirms before it falls silent
    const char* missing;
    uint16_t maxAtQuestion;  // the maximum as the device holds it when the question is asked
  } cases[] = {
      {0, "Azione, Start Check, Ritenzione stato, set point MAX, set point min", 1000},
      {4, "set point MAX (scritto solo in parte), set point min", 0x04E8},
      {6, "set point min (scritto solo in parte)", 1234},
  };
  const int tenths = 1234;  // 0x04D2 against the old 1000, 0x03E8
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answered);
    Device().SetWord(SADDR_THRESHOLD_MAX, 1000);
    Device().SetWord(SADDR_THRESHOLD_MIN, 0xFFF6);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    f.TextI[0]->setText(QStringLiteral("123.4"));
    f.TextI[1]->setText(QStringLiteral("-2"));
    for (QComboBox* l : {f.Combo1, f.Combo2, f.Combo3}) l->setCurrentIndex(1);
    m_boxes.clear();
    uint16_t maxAtQuestion = 0;
    plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      maxAtQuestion = Device().Word(SADDR_THRESHOLD_MAX);
      AnswerOnly(-1);  // the line is back
      return plat::IDYES;
    });
    AnswerOnly(2 + c.answered);  // after the check's two reads (both set points change)
    f.Comm_IM_Click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              CommQuestion("Si e' presentato un errore di comunicazione.",
                           (std::string("Il dispositivo non ha confermato: ") + c.missing +
                            ".\n\rRiscrivere tutte le impostazioni?")
                               .c_str()));
    EXPECT_EQ(m_boxes[0].style, plat::MB_YESNO | plat::MB_ICONSTOP);
    EXPECT_EQ(maxAtQuestion, c.maxAtQuestion);
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MAX), tenths);
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), 0xFFEC);  // -20 tenths
    for (uint16_t a : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD}) EXPECT_EQ(Device().Byte(a), 1);
    EXPECT_EQ(f.m_lastWrittenAddress, 9);
    EXPECT_TRUE(f.ParametersRead());  // read back after the complete write
  }
}

// Device A as the technician reads it, and device B that takes its place on the same port.
sim::SimKelvastT::ByteMap DeviceA() {
  sim::SimKelvastT::ByteMap m = sim::SimKelvastT::DefaultMap(true);
  const std::pair<int, int> bytes[] = {
      {SADDR_ACTION, 1}, {SADDR_HOLD, 1},
      {SADDR_THRESHOLD_MAX, 2500 >> 8}, {SADDR_THRESHOLD_MAX + 1, 2500 & 0xFF},  // 250.0
      {SADDR_THRESHOLD_MIN, 0xFE}, {SADDR_THRESHOLD_MIN + 1, 0x0C},              // -50.0
      {SADDR_SERIAL, 0x03}, {SADDR_SERIAL + 1, 0xE9}, {SADDR_LOT, 0}, {SADDR_LOT + 1, 7}};
  for (auto [a, v] : bytes) m[a] = static_cast<uint8_t>(v);
  return m;
}
sim::SimKelvastT::ByteMap DeviceB() {
  sim::SimKelvastT::ByteMap m = sim::SimKelvastT::DefaultMap(false);
  const std::pair<int, int> bytes[] = {
      {SADDR_OUTPUT_TYPE, 1},
      {SADDR_THRESHOLD_MAX, 800 >> 8}, {SADDR_THRESHOLD_MAX + 1, 800 & 0xFF},
      {SADDR_THRESHOLD_MIN, 0}, {SADDR_THRESHOLD_MIN + 1, 100},
      {SADDR_SERIAL, 0x03}, {SADDR_SERIAL + 1, 0xEA}, {SADDR_LOT, 0}, {SADDR_LOT + 1, 9}};
  for (auto [a, v] : bytes) m[a] = static_cast<uint8_t>(v);
  return m;
}

// A write carries only values read from the device at hand: another device connected after the
// read (with no failure, after a failed poll answered Yes, or while the write-again question is
// open) gets nothing, and the refusal says why in the form's language. A failed exchange alone
// already asks for a new read. From the refusal on the form shows nothing of the device read
// before and decodes no temperature with its sensor type, until the next read.
TEST_F(ReadWriteTest, WriteGoesOnlyToTheDeviceItWasReadFrom) {
  Form1& f = Connect();
  enum When { NoFailure, AfterFailedPoll, DuringWriteAgain };
  struct Case {
    const char* name;
    When when;
    bool swapped;
    int language;
    const char* refusal;
  } cases[] = {
      {"swap, no failure", NoFailure, true, 1,
       "Il dispositivo collegato non e' quello letto o non ha piu' i valori letti (diversi: Tipo "
       "di sensore, Tipo di uscita, N.Serie, Lotto, Azione, Ritenzione stato, set point MAX, set "
       "point min). Leggere i parametri di questo dispositivo (LEGGI). Nessun valore e' stato "
       "scritto su di esso."},
      {"swap after a failed poll", AfterFailedPoll, true, 2,
       "Read the device parameters first (READ). Nothing was written."},
      {"same device after a failed poll", AfterFailedPoll, false, 3,
       "Lesen Sie zuerst die Parameter des Geräts (Lesen). Es wurde nichts geschrieben."},
      {"swap during the write-again question", DuringWriteAgain, true, 3,
       "Das angeschlossene Gerät ist nicht das gelesene oder hat die gelesenen Werte nicht mehr "
       "(abweichend: Sensorssorte, Ausgangsart, Serienummer, Produktionsnum., Aktion, Status "
       "Erhaltung, Sollwert MAX, Sollwert min). Lesen Sie die Parameter dieses Geräts (Lesen). Es "
       "wurde nichts in dieses Gerät geschrieben."},
      {"swap during the write-again question", DuringWriteAgain, true, 2,
       "The connected device is not the one that was read, or no longer holds the values read "
       "(different: Sensor type, Output type, Serial Nr., Batch, Action, Hold Status, MAX set "
       "point, min set point). Read this device's parameters (READ). Nothing was written to it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerOnly(-1);
    Device().SetMap(DeviceA());
    Device().SetTemperature(22);  // device B, a thermocouple, reports 22; as tenths it is 2.2
    f.Option_Click(c.language);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    ASSERT_TRUE(f.ParametersRead());
    ASSERT_EQ(f.TextI[0]->text(), QStringLiteral("250,0"));
    const sim::SimKelvastT::ByteMap connected = c.swapped ? DeviceB() : DeviceA();
    m_boxes.clear();
    if (c.when == AfterFailedPoll) {
      AnswerOnly(0);
      Answer(plat::IDYES);
      f.Timer1_Timer();
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_TRUE(f.Comm_IM->isEnabled());  // Yes keeps the form as it was
    }
    int questions = 0;
    QString maxWhileRefused;
    plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      if (call.style != (plat::MB_YESNO | plat::MB_ICONSTOP)) {
        maxWhileRefused = f.TextI[0]->text();
        return plat::IDOK;
      }
      ++questions;  // the write-again question: device B comes in while it is open
      Device().SetMap(connected);
      AnswerOnly(-1);
      return plat::IDYES;
    });
    if (c.when == DuringWriteAgain) {
      AnswerOnly(5);  // the check's three reads and addresses 3 and 4 of A, then the line breaks
    } else {
      Device().SetMap(connected);
      AnswerOnly(-1);
    }
    f.Timer1->SetEnabled(true);  // polling runs, as after any read
    f.Comm_IM_Click();
    EXPECT_EQ(questions, c.when == DuringWriteAgain ? 1 : 0);
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back().text, QString::fromUtf8(c.refusal));
    EXPECT_EQ(m_boxes.back().style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    EXPECT_EQ(Device().Map(), connected);  // nothing written
    EXPECT_FALSE(f.ParametersRead());
    EXPECT_TRUE(f.ProgressBar1->isHidden());
    // The form is back where STOP leaves it, already while the refusal is shown.
    const bool polling = f.Timer1->Enabled();
    f.Timer1->SetEnabled(false);
    if (polling) f.Timer1_Timer();  // the tick that would fall due next
    EXPECT_FALSE(polling);
    EXPECT_EQ(f.Label_TE->text(), QStringLiteral("//"));
    EXPECT_EQ(f.PictureT->WidthTwips(), 0);
    EXPECT_EQ(f.PictureT->ZeroMark(), -1);
    EXPECT_EQ(maxWhileRefused, QStringLiteral("//"));
    for (QLineEdit* t : f.TextI) EXPECT_EQ(t->text(), QStringLiteral("//"));
    for (QLabel* l : {f.Label_AL, f.Label_TP, f.Label_TU, f.Label_LL, f.Label_NS})
      EXPECT_EQ(l->text(), QStringLiteral("///"));
    f.Option_Click(c.language);  // a language switch brings back no action of the device before
    for (QComboBox* l : {f.Combo1, f.Combo2, f.Combo3}) EXPECT_TRUE(l->currentText().isEmpty());
    EXPECT_FALSE(f.Comm_IM->isEnabled());
    EXPECT_TRUE(f.ComCom->isEnabled());
    UseScriptedAnswers();
    // Once read, the connected device takes what the form then shows.
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    f.TextI[1]->setText(QStringLiteral("120"));
    f.Comm_IM_Click();
    EXPECT_EQ(static_cast<int16_t>(Device().Word(SADDR_THRESHOLD_MIN)), c.swapped ? 120 : 1200);
    EXPECT_EQ(Device().Word(SADDR_SERIAL), c.swapped ? 1002 : 1001);
  }
}

// Device B takes A's place between two writes of one batch. The read-back after the batch finds
// another identity than the one checked before it: the user is told in the form's language, and
// the write is not taken as done: the next write needs a new read. The form shows what the device
// on the port holds now.
TEST_F(ReadWriteTest, DeviceChangedDuringTheWriteIsToldAndNotTakenAsDone) {
  Form1& f = Connect();
  const struct {
    int language;
    const char* text;
  } cases[] = {
      {1, "Durante la scrittura e' stato collegato un altro dispositivo: tipo di sensore, tipo di "
          "uscita, lotto o numero di serie sono cambiati. La scrittura non e' completa: una parte "
          "delle impostazioni puo' essere andata al dispositivo letto prima. I valori mostrati sono "
          "quelli del dispositivo collegato ora: controllarli, leggere il dispositivo (LEGGI) e "
          "scrivere di nuovo."},
      {2, "Another device was connected during the write: the sensor type, output type, batch or "
          "serial number changed. The write is not complete: part of the settings may have gone to "
          "the device read before. The values shown are those of the device connected now: check "
          "them, read the device (READ) and write again."},
      {3, "Während des Schreibens wurde ein anderes Gerät angeschlossen: Sensortyp, Ausgangsart, "
          "Produktionsnummer oder Seriennummer haben sich geändert. Das Schreiben ist nicht "
          "vollständig: ein Teil der Einstellungen kann an das zuvor gelesene Gerät gegangen sein. "
          "Die angezeigten Werte sind die des jetzt angeschlossenen Geräts: prüfen Sie sie, lesen "
          "Sie das Gerät (Lesen) und schreiben Sie erneut."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    Device().SetMap(DeviceA());
    f.Option_Click(c.language);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    ASSERT_TRUE(f.ParametersRead());
    f.Combo2->setCurrentIndex(0);
    f.TextI[1]->setText(QStringLiteral("12"));
    m_boxes.clear();
    // The check's three reads and the first three writes reach A; B takes the set points.
    AfterAnswers(3 + 3, [this] { Device().SetMap(DeviceB()); });
    Answer(plat::IDOK);
    f.Comm_IM_Click();
    f.Timer1->SetEnabled(false);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    EXPECT_FALSE(f.ParametersRead());
    EXPECT_EQ(f.Label_NS->text(), QStringLiteral("1002"));
    EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), 120);  // the set point A's read encoded for it
  }
}

// Every write is acknowledged, yet the device on the port does not hold all of the batch: it did
// not store one address, or an unnumbered twin (same lot and types, so the same identity) took the
// place of the device read partway through. The read-back finds it: the user is told in the form's
// language which values the device does not hold, and the form shows what it holds.
TEST_F(ReadWriteTest, ValuesTheDeviceDoesNotHoldAfterTheWriteAreTold) {
  Form1& f = Connect();
  sim::SimKelvastT::ByteMap read = DeviceA();
  read[SADDR_SERIAL] = read[SADDR_SERIAL + 1] = 0;
  // The batch below asks for action 0, start check 0, hold status 1; the twin holds the others.
  sim::SimKelvastT::ByteMap twin = read;
  twin[SADDR_ACTION] = 1;
  twin[SADDR_EMERGENCY] = 1;
  twin[SADDR_HOLD] = 0;
  struct Case {
    const char* name;
    int language;
    int unstored;        // the address whose writes the device does not store; -1 none
    int twinAfter;       // the writes that reach the device read before its twin comes; -1 never
    const char* told;    // nullptr: no box
    const char* minShown;  // the minimum's entry after the write
  } cases[] = {
      {"action not stored", 1, SADDR_ACTION, -1,
       "Il dispositivo non contiene i valori scritti per: Azione. Puo' non averli memorizzati, o "
       "durante la scrittura e' stato collegato un altro dispositivo senza numero di serie. La "
       "scrittura non e' completa. I valori mostrati sono quelli che il dispositivo contiene ora: "
       "controllare il dispositivo, inserire i valori voluti e scrivere di nuovo.",
       "12,0"},
      {"low byte of the minimum not stored", 3, SADDR_THRESHOLD_MIN + 1, -1,
       "Das Gerät enthält nicht die geschriebenen Werte für: Sollwert min. Es hat sie "
       "möglicherweise nicht gespeichert, oder während des Schreibens wurde ein anderes Gerät ohne "
       "Seriennummer angeschlossen. Das Schreiben ist nicht vollständig. Die angezeigten Werte sind "
       "die, die das Gerät jetzt enthält: prüfen Sie das Gerät, geben Sie die gewünschten Werte "
       "ein und schreiben Sie erneut.",
       "1,2"},  // 0x000C: the new high byte with the old low byte
      {"twin after the lists", 2, -1, 3,
       "The device does not hold the values written for: Action, Start Check, Hold Status. It may "
       "not have stored them, or another device without a serial number was connected during the "
       "write. The write is not complete. The values shown are those the device holds now: check "
       "the device, enter the values wanted and write again.",
       "12,0"},
      {"every value stored", 1, -1, -1, nullptr, "12,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device().SetMap(read);
    Device().IgnoreWrites(c.unstored < 0 ? std::vector<uint16_t>{}
                                         : std::vector<uint16_t>{static_cast<uint16_t>(c.unstored)});
    f.Option_Click(c.language);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    ASSERT_TRUE(f.ParametersRead());
    f.Combo2->setCurrentIndex(0);
    f.TextI[1]->setText(QStringLiteral("12"));
    m_boxes.clear();
    // The check's three reads come first, then the writes from address 3 on.
    if (c.twinAfter >= 0) AfterAnswers(3 + c.twinAfter, [&] { Device().SetMap(twin); });
    if (c.told) Answer(plat::IDOK);
    f.Comm_IM_Click();
    f.Timer1->SetEnabled(false);
    EXPECT_EQ(f.m_lastWrittenAddress, 9);  // every write was acknowledged
    if (c.told) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.told));
      EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    EXPECT_EQ(f.Combo2->currentIndex(), Device().Byte(SADDR_ACTION));
    EXPECT_EQ(f.Combo3->currentIndex(), Device().Byte(SADDR_EMERGENCY));
    EXPECT_EQ(f.Combo1->currentIndex(), Device().Byte(SADDR_HOLD));
    EXPECT_EQ(f.TextI[1]->text(), QString::fromUtf8(c.minShown));
  }
}

// Two devices without a serial number, of one lot and sensor and output type, are told apart by
// what the write carries over as read: the lists and a set point the user left alone. One put on
// the port in place of the device read, with other values there, gets nothing. A value the user
// changed tells nothing (the device read may hold either value after a cut write), so a device
// that differs only there takes the write. The device read itself takes it, also again after a
// batch cut between a set point's bytes, which then holds neither its old nor its new value.
TEST_F(ReadWriteTest, UnnumberedDeviceSwappedInWithOtherSettingsGetsNothing) {
  Form1& f = Connect();
  sim::SimKelvastT::ByteMap read = DeviceA();
  read[SADDR_SERIAL] = read[SADDR_SERIAL + 1] = 0;
  struct Case {
    const char* name;
    int edited;  // the set point the user changes: 0 MAX, 1 min
    int address;
    uint8_t value;          // where the device put in its place differs, and how
    const char* differing;  // what the refusal names; nullptr: the write goes out
  } cases[] = {
      {"action", 1, SADDR_ACTION, 0, "Azione"},
      {"start check", 1, SADDR_EMERGENCY, 1, "Start Check"},
      {"hold status", 1, SADDR_HOLD, 0, "Ritenzione stato"},
      {"untouched maximum", 1, SADDR_THRESHOLD_MAX + 1, 0xC5, "set point MAX"},
      {"untouched minimum", 0, SADDR_THRESHOLD_MIN, 0xFF, "set point min"},
      {"edited minimum only", 1, SADDR_THRESHOLD_MIN, 0xFF, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device().SetMap(read);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    ASSERT_TRUE(f.ParametersRead());
    f.TextI[c.edited]->setText(QStringLiteral("120"));
    sim::SimKelvastT::ByteMap other = read;
    other[c.address] = c.value;
    Device().SetMap(other);
    m_boxes.clear();
    if (c.differing) Answer(plat::IDOK);
    f.Comm_IM_Click();
    f.Timer1->SetEnabled(false);
    if (c.differing) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text,
                QStringLiteral("Il dispositivo collegato non e' quello letto o non ha piu' i valori "
                               "letti (diversi: %1). Leggere i parametri di questo dispositivo "
                               "(LEGGI). Nessun valore e' stato scritto su di esso.")
                    .arg(QLatin1String(c.differing)));
      EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
      EXPECT_EQ(Device().Map(), other);
      EXPECT_FALSE(f.ParametersRead());
      EXPECT_FALSE(f.Comm_IM->isEnabled());  // the form as STOP leaves it
    } else {
      EXPECT_TRUE(m_boxes.empty());
      EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), 1200);
      EXPECT_TRUE(f.ParametersRead());
    }
  }

  SCOPED_TRACE("the device read, again after a cut");
  Device().SetMap(read);
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  f.Combo2->setCurrentIndex(0);
  f.TextI[1]->setText(QStringLiteral("-12.5"));  // 0xFF83 against the -50.0 read, 0xFE0C
  m_boxes.clear();
  uint16_t minAtQuestion = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    minAtQuestion = Device().Word(SADDR_THRESHOLD_MIN);
    AnswerOnly(-1);  // the line is back
    return plat::IDYES;
  });
  // The check's three reads (identity, set points, numbers), then addresses 3 to 8.
  AnswerOnly(3 + 6);
  f.Comm_IM_Click();
  ASSERT_EQ(m_boxes.size(), 1u);  // the write-again question, no refusal
  EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("set point min (scritto solo in parte)")));
  EXPECT_EQ(minAtQuestion, 0xFF0C);
  EXPECT_EQ(Device().Byte(SADDR_ACTION), 0);
  EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), 0xFF83);
  EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MAX), 2500);
  EXPECT_TRUE(f.ParametersRead());
}

// The session ends while the write-again question is open: nothing more is written, and the
// closing names on standard error what the device did not confirm, with its addresses. With no
// question open there is nothing to name.
TEST_F(ReadWriteTest, SessionEndDuringTheWriteAgainQuestionNamesWhatWasNotWritten) {
  Form1& f = Connect();
  Device().SetMap(DeviceA());
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  f.TextI[0]->setText(QStringLiteral("123.4"));
  f.TextI[1]->setText(QStringLiteral("-2"));
  AnswerOnly(2 + 4);  // the check's two reads, then addresses 3 to 6
  std::string printed;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    testing::internal::CaptureStderr();
    f.SessionClosing();
    printed = testing::internal::GetCapturedStderr();
    return plat::IDNO;  // the answer of a box closed without a choice
  });
  f.Comm_IM_Click();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(printed,
            "KelvastT: la sessione e' terminata durante una scrittura incompleta. Il dispositivo non "
            "ha confermato (tra parentesi quadre gli indirizzi): set point MAX (scritto solo in "
            "parte) [6-7], set point min [8-9]. Nient'altro e' stato scritto. Leggere il "
            "dispositivo (LEGGI) e scrivere di nuovo.\n");
  EXPECT_FALSE(f.MSComm1.PortOpen());
  EXPECT_EQ(Device().Word(SADDR_THRESHOLD_MIN), 0xFE0C);
  testing::internal::CaptureStderr();
  f.SessionClosing();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Restoring the defaults changes what the device holds: the values read before may not go back.
TEST_F(ReadWriteTest, RestoredDefaultsAreNotUndoneByTheValuesReadBefore) {
  Form1& f = Connect();
  Device().SetMap(DeviceA());
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  Answer(plat::IDOK);
  f.SET_DEFAULT();
  const sim::SimKelvastT::ByteMap restored = Device().Map();
  ASSERT_EQ(restored[SADDR_ACTION], 0);
  EXPECT_FALSE(f.ParametersRead());
  Answer(plat::IDOK);
  f.Comm_IM_Click();
  EXPECT_EQ(m_boxes.back().text,
            QStringLiteral("Prima leggere i parametri del dispositivo (LEGGI). Nessun valore e' stato scritto."));
  EXPECT_EQ(Device().Map(), restored);
  // Read again, the defaults are what the form shows and writes.
  f.Com_LETT_Click();
  f.Timer1->SetEnabled(false);
  EXPECT_EQ(f.Combo2->currentIndex(), 0);
  f.Comm_IM_Click();
  EXPECT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(Device().Map(), restored);
  EXPECT_TRUE(f.ParametersRead());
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
