// Start-up from ZylS.ini, the port choice, the language buttons, STOP and exit.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <sys/stat.h>

#include "BoundedCall.h"
#include "ConfigToolFixture.h"
#include "Module1.h"
#include "ZylsIni.h"
#include "forms/FormTimer.h"

namespace {

class StartupTest : public ConfigToolFixture {};

TEST(ZylsIniItems, LanguageAndPortFromTheirItems) {
  struct Case {
    const char* item;
    int port;
  } ports[] = {{"porta_com=COM3", 3},   {"porta_com=COM3:", 3}, {"porta_com=COM12:", 12},
               {"porta_com=COM123", 123}, {"porta_com=COM20:", 20}, {"porta_com=COM1234567", 0},
               {"porta_com=COM", 0},   {"porta_com=CO", 0},
               {"porta_com=COM 7", 7},   {"porta_com=COM-1", -1}, {"porta_com=COMx", 0},
               {"", 0}};
  for (const Case& c : ports) EXPECT_EQ(ZylsIni::PortNumber(c.item), c.port) << c.item;
  EXPECT_EQ(ZylsIni::Language("lingua=2"), 2);
  EXPECT_EQ(ZylsIni::Language("LINGUA=3"), 3);  // key names are not compared
  EXPECT_EQ(ZylsIni::Language("lingua=7"), 0);
  EXPECT_EQ(ZylsIni::Language("lingua="), 0);
}

// The rules of the three-line file at start-up: what is read, which port opens, what is written.
TEST_F(StartupTest, StartUpFollowsTheFileRules) {
  AttachDevice(3);
  AttachSilentPort(1);
  AttachSilentPort(12);
  struct Case {
    const char* name;
    std::string file;
    int selected;       // list position, -1 none
    int language;       // option button checked
    int openPort;       // 0 none
    std::string after;  // file afterwards ("" = unchanged)
    bool invalidPortBox;
  } cases[] = {
      {"launcher colon", Ini(2, "porta_com=COM3:"), 2, 2, 3, Ini(2, "porta_com=COM3"), false},
      {"two digits", Ini(1, "porta_com=COM12"), 11, 1, 12, Ini(1, "porta_com=COM12"), false},
      {"empty file", "", -1, 1, 1, "", false},
      {"unknown language", Ini(7, "porta_com=COM3"), 2, 1, 3, Ini(1, "porta_com=COM3"), false},
      {"German, LF lines", "[CONFIGURAZIONE]\nlingua=3\nporta_com=COM3\n", 2, 3, 3,
       Ini(3, "porta_com=COM3"), false},
      {"missing port", Ini(2, "porta_com=COM5:"), 4, 2, 0, Ini(2, "porta_com=COM5:"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.file);
    m_boxes.clear();
    if (c.invalidPortBox) Answer(plat::IDOK);
    Form1& f = LoadForm();
    EXPECT_EQ(f.ComCom->count(), 16);
    EXPECT_EQ(f.ComCom->itemText(11), QStringLiteral("Comm 12"));
    EXPECT_EQ(f.ComCom->currentIndex(), c.selected);
    const QRadioButton* options[] = {f.Option1, f.Option2, f.Option3};
    EXPECT_TRUE(options[c.language - 1]->isChecked());
    EXPECT_EQ(f.MSComm1.PortOpen(), c.openPort != 0);
    if (c.openPort) {
      EXPECT_EQ(f.MSComm1.CommPort(), c.openPort);
    }
    EXPECT_EQ(ReadIni(), c.after.empty() ? c.file : c.after);
    EXPECT_EQ(f.Combo1->count(), 2);
    EXPECT_EQ(f.Combo2->count(), 2);
    if (c.invalidPortBox) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, QStringLiteral("COM Port not valid!\r\nThe selected COM port is not "
                                                "available\r\nPlease select an available COM port!"));
      EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Error 8002"));
      EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
      EXPECT_FALSE(f.Com_LETT->isEnabled());
      EXPECT_EQ(Module1::ERRORE_PORTA, 1);
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    m_form.reset();
  }
}

// The port ZylS.ini names is the only one opened: taken as it is beyond the list's sixteen (the
// launcher hands over any port it found a device on), and none at all when it cannot exist.
TEST_F(StartupTest, OnlyThePortTheFileNamesIsOpened) {
  AttachDevice(20);
  for (int com : {1, 2, 12, 123}) AttachSilentPort(com);
  struct Case {
    std::string file;
    int openPort;       // 0 none
    std::string after;  // file afterwards ("" = unchanged)
    const char* box;    // "" none
  } cases[] = {
      {Ini(1, "porta_com=COM20:"), 20, Ini(1, "porta_com=COM20"), ""},
      {Ini(2, "porta_com=COM123"), 123, "", ""},
      {Ini(1, "porta_com=COM21"), 0, "",
       "Numero di porta COM non valido.\r\nIl numero della COM selezionato non e' disponibile!\r\n"
       "Sceglierne uno valido."},
      {Ini(1, "porta_com=COM0"), 0, "",
       "Numero di porta COM non valido.\r\nZylS.ini indica la porta COM0, che non esiste. Nessuna "
       "porta e' stata aperta.\r\nSceglierne uno valido."},
      {Ini(2, "porta_com=COMx:"), 0, "",
       "COM Port not valid!\r\nZylS.ini names the port COMx:, which does not exist. No port was "
       "opened.\r\nPlease select an available COM port!"},
      {Ini(3, "porta_com=COM-1"), 0, "",
       "Die COM Tuernummer stimmt nicht\r\nZylS.ini nennt den Anschluss COM-1, den es nicht gibt. Es "
       "wurde kein Anschluss geöffnet.\r\nWaehlen Sie eine gueltige Nummer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteIni(c.file);
    m_boxes.clear();
    if (*c.box) Answer(plat::IDOK);
    Form1& f = LoadForm();
    EXPECT_EQ(f.MSComm1.PortOpen(), c.openPort != 0);
    if (c.openPort) {
      EXPECT_EQ(f.MSComm1.CommPort(), c.openPort);
      EXPECT_EQ(f.ComCom->currentText(), QStringLiteral("Comm %1").arg(c.openPort));
    }
    EXPECT_EQ(ReadIni(), c.after.empty() ? c.file : c.after);
    if (*c.box) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.box));
      EXPECT_EQ(m_boxes[0].caption.right(5), QStringLiteral(" 8002"));
      EXPECT_FALSE(f.Com_LETT->isEnabled());
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    m_form.reset();
  }

  // The handed-over port stays in the list: chosen again after another one, it opens again.
  WriteIni(Ini(1, "porta_com=COM20:"));
  Form1& f = LoadForm();
  f.Com_LETT_Click();
  EXPECT_TRUE(f.ParametersRead());
  f.SelectPort(1);
  EXPECT_EQ(f.MSComm1.CommPort(), 2);
  f.SelectPort(f.ComCom->findText(QStringLiteral("Comm 20")));
  EXPECT_EQ(f.MSComm1.CommPort(), 20);
  EXPECT_TRUE(f.MSComm1.PortOpen());
  EXPECT_EQ(ReadIni(), Ini(1, "porta_com=COM20"));
}

// A ZylS.ini that is not plain text (saved as UTF-16, a program's bytes, a damaged port line) names
// no port: the box names the file and what to do, never shows its bytes, and no port opens.
TEST_F(StartupTest, FileThatIsNotTextIsNamedWithoutItsBytes) {
  AttachDevice(1);
  const std::string utf16 = std::string("\xff\xfe[\0C\0O\0N\0\r\0\n\0l\0=\0002\0\r\0\n\0", 22) +
                            std::string("p\0o\0r\0t\0a\0_\0c\0o\0m\0=\0C\0O\0M\0001\0", 28);
  const std::string program = std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0\x10\x22", 26);
  const std::string damaged = Ini(2, std::string("porta_com=COM\x01\x02\x9c\x80", 17));
  const QString expected = QString::fromUtf8(
      "Numero di porta COM non valido.\r\nZylS.ini non e' un file di testo semplice (e' danneggiato "
      "o salvato in un altro formato): non indica alcuna porta, quindi nessuna porta e' stata aperta. "
      "Scegliere la porta nell'elenco: il file verra' riscritto.");
  for (const std::string& file : {utf16, program, damaged}) {
    SCOPED_TRACE(QByteArray::fromStdString(file).toHex().toStdString());
    WriteIni(file);
    m_boxes.clear();
    Answer(plat::IDOK);
    Form1& f = LoadForm();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, expected);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Errore 8002"));
    EXPECT_FALSE(f.MSComm1.PortOpen());
    EXPECT_FALSE(f.Com_LETT->isEnabled());
    EXPECT_EQ(ReadIni(), file);
    // Choosing a port writes the file anew.
    f.SelectPort(0);
    EXPECT_TRUE(f.MSComm1.PortOpen());
    EXPECT_EQ(ReadIni(), Ini(1, "porta_com=COM1"));
    m_form.reset();
  }
}

TEST_F(StartupTest, MissingFileIsCreatedOnYesAndEndsTheProgramOnNo) {
  AttachDevice(1);
  Answer(plat::IDNO);
  m_form = std::make_unique<Form1>();
  EXPECT_FALSE(m_form->Form_Load());
  EXPECT_EQ(ReadIni(), "<missing>");
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Kelvast"));
  EXPECT_EQ(m_boxes[0].style, plat::MB_YESNO | plat::MB_ICONSTOP);

  Answer(plat::IDYES);
  Form1& f = LoadForm();
  EXPECT_EQ(ReadIni(), Ini(1, "porta_com=COM1"));
  EXPECT_TRUE(f.MSComm1.PortOpen());
  EXPECT_EQ(f.Combo2->itemText(0), QStringLiteral("CALDO"));  // the list is usable by a read
}

// A FIFO (or anything else that is no regular file) under the file's name is neither read nor
// replaced: the start-up says so at once and ends, as the program could keep no setting.
TEST_F(StartupTest, NoRegularFileInPlaceOfTheFileEndsTheProgramAtOnce) {
  AttachDevice(1);
  const std::string fifo = m_folder + "/zyls.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Answer(plat::IDOK);
  FifoWatchdog watchdog(fifo);
  m_form = std::make_unique<Form1>();
  EXPECT_FALSE(m_form->Form_Load());
  EXPECT_FALSE(watchdog.fired());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith(QString::fromUtf8("ZylS.ini non \u00e8 un file regolare"))) << m_boxes[0].text.toStdString();
  EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Kelvast"));
  EXPECT_EQ(m_boxes[0].style, plat::MB_OK | plat::MB_ICONSTOP);
  struct stat st {};
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_FALSE(m_form->MSComm1.PortOpen());
}

TEST_F(StartupTest, PortChoiceAndLanguageButtonsRewriteTheFile) {
  AttachDevice(3);
  AttachSilentPort(5);
  WriteIni(Ini(1, "porta_com=COM3:"));
  Form1& f = LoadForm();
  ASSERT_TRUE(f.MSComm1.PortOpen());

  f.Option2->click();  // English: only the language line changes, the colon stays
  EXPECT_EQ(ReadIni(), Ini(2, "porta_com=COM3"));
  EXPECT_EQ(f.Com_LETT->text(), QStringLiteral("READ"));
  EXPECT_EQ(f.Frame_Com->title(), QStringLiteral("COM Set"));
  EXPECT_EQ(Module1::MSG_ERR_COMM, QStringLiteral("Serial communication error !"));

  WriteIni(Ini(2, "porta_com=COM3:"));
  f.Option3->click();
  EXPECT_EQ(ReadIni(), Ini(3, "porta_com=COM3:"));
  EXPECT_EQ(f.Comm_Esci->text(), QStringLiteral("Ausgang"));

  f.SelectPort(4);  // Comm 5
  EXPECT_TRUE(f.MSComm1.PortOpen());
  EXPECT_EQ(f.MSComm1.CommPort(), 5);
  EXPECT_EQ(ReadIni(), Ini(3, "porta_com=COM5"));

  // A text that names no port, and Enter: the list shows the port that is open again.
  for (const char* typed : {"Comm 99", "COM3"}) {
    f.ComCom->lineEdit()->selectAll();
    QTest::keyClicks(f.ComCom->lineEdit(), QString::fromUtf8(typed));
    QTest::keyClick(f.ComCom->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.ComCom->currentText(), QStringLiteral("Comm 5")) << typed;
    EXPECT_EQ(f.MSComm1.CommPort(), 5);
    EXPECT_TRUE(f.MSComm1.PortOpen());
  }
  // An entry's exact text chooses that port.
  f.ComCom->lineEdit()->selectAll();
  QTest::keyClicks(f.ComCom->lineEdit(), QStringLiteral("Comm 3"));
  QTest::keyClick(f.ComCom->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(f.MSComm1.CommPort(), 3);
  EXPECT_EQ(f.ComCom->currentText(), QStringLiteral("Comm 3"));
  f.SelectPort(4);
  ASSERT_EQ(f.MSComm1.CommPort(), 5);

  // A port in use elsewhere: the general message, the file unchanged, the port closed.
  plat::CommControl holder;
  holder.SetCommPort(3);
  ASSERT_EQ(holder.SetPortOpen(true), 0u);
  Answer(plat::IDOK);
  f.SelectPort(2);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.startsWith(QStringLiteral("Si e' presentato un errore:\r")));
  EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Fehler 8005"));
  EXPECT_FALSE(f.MSComm1.PortOpen());
  EXPECT_EQ(ReadIni(), Ini(3, "porta_com=COM5"));
}

TEST_F(StartupTest, ReadButtonIsLockedOutForTheFirstSeconds) {
  WriteIni(Ini(1, "porta_com=COM9"));  // no such port: the lock-out runs all the same
  Answer(plat::IDOK);
  Form1& f = LoadForm();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Module1::FASE_TIMER2 == 1; }, 2000));
  EXPECT_FALSE(f.Com_LETT->isEnabled());
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Com_LETT->isEnabled(); }, 5000));
  EXPECT_FALSE(f.Timer2->Enabled());
}

TEST_F(StartupTest, ExitClosesThePortUnlessThePortWasRefused) {
  AttachDevice(2);
  WriteIni(Ini(1, "porta_com=COM2"));
  Form1& f = LoadForm();
  bool ended = false;
  f.m_exitProgram = [&] { ended = true; };
  f.Comm_Esci->click();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(f.MSComm1.PortOpen());
}

}  // namespace
