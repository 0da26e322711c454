// The main frame: menus renamed from the language file, the COM menu's port switch and closing.
#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QtTest/QTest>

#include "CMainFrame.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "PictureChecks.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "fs/FileSystem.h"
#include "TerminalResources.h"
#include "profile/PrivateProfile.h"
#include "serial/CommTypes.h"
#include "serial/SerialFaults.h"
#include "serial/SerialPort.h"

namespace {

// Builds real main frames over a chosen language file and menu, then checks the menu texts, the
// port switch and what closing does to the serial link. MakeFrame sets the language and mode
// globals before loading the frame, so a test that checks texts must copy its language files
// first. The port tests open the shared g_serialLink with OpenLink, trigger menu actions, and
// compare g_comPort, the link's own port, RTS and the menu ticks, which have to agree after each
// switch. Texts returns the menu texts in a fixed order that the expected lists and key lists must
// follow.
class MainFrameTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterTerminalResources();
    g_programDir = Folder();
    // Points into the test folder, which lets the port test prove that switching writes no
    // ZYL.INI.
    g_configFile = PathOf("ZYL.INI");
    g_baudRate = 9600;
  }
  std::unique_ptr<CMainFrame> MakeFrame(const char* languageCode, uint8_t extended) {
    // Without a code the path ends in "Tarvion." with no extension, a file these tests do not
    // create, so each text falls back to its default.
    g_languageFile = languageCode ? LanguageFilePath(Folder(), languageCode) : PathOf("Tarvion.");
    g_extendedMode = extended;
    auto frame = std::make_unique<CMainFrame>();
    // A non-fatal check, because the ASSERT macros work only in functions that return void. A
    // frame that failed to load is therefore still returned.
    EXPECT_TRUE(frame->LoadFrame(extended ? IDR_MENU_EXTENDED : IDR_MENU_ORDINARY));
    return frame;
  }
  // Opens the library link on port as the start-up does.
  static void OpenLink(int port) {
    // A failed ASSERT leaves only this helper, not the test that called it; the port checks that
    // follow in the test then fail too.
    ASSERT_EQ(g_serialLink.AttivaComunicazione(static_cast<unsigned>(port), 9600ul, 0, static_cast<unsigned char>(8),
                                               MODO_MESSAGGI, nullptr),
              SER_OK);
    // Zero means success here, the reverse of the Windows function of the same name. RTS starts
    // raised, so a switch has a raised line to drop.
    ASSERT_EQ(g_serialLink.retHandleCommDevice()->EscapeCommFunction(plat::SETRTS), 0u);
    g_comPort = port;
  }
  // Gives 0 when there is no open device, which cannot be mistaken for COM1 to COM4.
  static int LinkPort() {
    plat::SerialPort* port = g_serialLink.retHandleCommDevice();
    return port ? port->ComNumber() : 0;
  }
  // A line state that cannot be read counts as not raised.
  static bool RtsRaised() {
    plat::SerialPort* port = g_serialLink.retHandleCommDevice();
    bool rts = false, dtr = false;
    return port != nullptr && port->GetModemControl(&rts, &dtr) == 0 && rts;
  }
  // The ticks are brought up to date first. Returning every ticked port, not just the first, lets
  // a comparison with {2} also catch an old tick left on COM1.
  static std::vector<int> CheckedPorts(CMainFrame& frame) {
    frame.UpdateCommandUI();
    std::vector<int> checked;
    const int ids[] = {ID_COM1, ID_COM2, ID_COM3, ID_COM4};
    for (int i = 0; i < 4; ++i) {
      if (frame.MenuAction(ids[i])->isChecked()) checked.push_back(i + 1);
    }
    return checked;
  }
  // The localised texts in the order: File, [Calibration], Lingua, View, ?, port sub-menu,
  // OffSet, Temperatures Display, Quit, [Calibrazione], Cambia Lingua, Tool Bar, Status Bar, About.
  static std::vector<QString> Texts(const CMainFrame& frame, bool extended) {
    // The ordinary menu gives 4 + 1 + 3 + 4 = 12 texts, the extended one 14. The port sub-menu is
    // read by position, third entry of the first menu, because a sub-menu has no command of its
    // own.
    std::vector<QString> t;
    const int count = extended ? 5 : 4;
    for (int i = 0; i < count; ++i) t.push_back(frame.GetMenuString({i}));
    t.push_back(frame.GetMenuString({0, 2}));
    for (int id : {ID_OFFSET, ID_TEMP_DISPLAY, int(plat::ID_APP_EXIT)}) t.push_back(frame.GetMenuStringByCommand(id));
    if (extended) t.push_back(frame.GetMenuStringByCommand(ID_CALIBRATION));
    for (int id : {ID_CHANGE_LANGUAGE, int(plat::ID_VIEW_TOOLBAR), int(plat::ID_VIEW_STATUS_BAR), ID_APP_ABOUT})
      t.push_back(frame.GetMenuStringByCommand(id));
    return t;
  }
};

TEST_F(MainFrameTest, MenusTakeTheirTextsFromTheLanguageFile) {
  CopyAllLanguageFiles();
  const std::vector<QString> italian = {"&File", "&Lingua", "&Visualizza", "&?", "&Porta di comunicazione", "&Offset",
                                        "Visualizza &temperature", "&Esci", "&Cambia lingua", "Barra degli &strumenti",
                                        "Barra di s&tato", "&Informazioni su Tarvion..."};
  EXPECT_EQ(Texts(*MakeFrame("ITA", 0), false), italian);
  std::vector<QString> extended = italian;
  // The order of the two insertions matters. The first moves "&Esci" from index 7 to 8, so the
  // second, at 9, lands right after it, where Texts puts the calibration command.
  extended.insert(extended.begin() + 1, "&Calibrazione");
  extended.insert(extended.begin() + 9, "&Calibrazione");
  EXPECT_EQ(Texts(*MakeFrame("ITA", 1), true), extended);
  EXPECT_EQ(MakeFrame("ITA", 1)->GetMenuStringByCommand(ID_HELP_INDEX), "&Help");

  // Every language renames every item with its own text.
  const char* keys[] = {"S001", "S601", "S004", "S005", "S101", "S702", "S100", "S102", "S602", "S401", "S402", "S501"};
  for (const LanguageEntry& language : kLanguages) {
    SCOPED_TRACE(language.code);
    const std::vector<QString> texts = Texts(*MakeFrame(language.code, 0), false);
    for (size_t i = 0; i < texts.size(); ++i) {
      // The keys run parallel to Texts, so keys[5], "S702", belongs to the ID_OFFSET entry. The
      // default "?" differs from the frame's own "()----()", so a key absent from the file makes
      // the comparison fail instead of matching by accident.
      const std::string expected = plat::GetPrivateProfileString("STRINGHE_MENU", keys[i], "?", 200, PathOf(language.fileName));
      EXPECT_EQ(texts[i].toStdString(), expected) << keys[i];
      EXPECT_NE(texts[i], "()----()") << keys[i];
    }
  }
}

TEST_F(MainFrameTest, ServiceMenu128IsBuiltWithItsCommandsBound) {
  g_extendedMode = 0;
  // Built directly, because MakeFrame chooses only between the ordinary and the extended menu.
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MENU_SERVICE));
  frame.UpdateCommandUI();
  for (int id : {ID_SETTINGS, ID_EEPROM_DISPLAY, ID_CALIBRATE_SENSOR, ID_PRODUCTION_CYCLE, ID_TEMP_DISPLAY, ID_OFFSET,
                 ID_CHANGE_LANGUAGE, ID_APP_ABOUT}) {
    ASSERT_NE(frame.MenuAction(id), nullptr) << id;
    EXPECT_TRUE(frame.MenuAction(id)->isEnabled()) << id;
    EXPECT_FALSE(frame.MenuAction(id)->isCheckable()) << id;
  }
  // ID_CALIBRATION is in this menu but disabled, whereas ID_HELP_INDEX is not in it at all, and
  // MenuAction returns null for such a command.
  EXPECT_FALSE(frame.MenuAction(ID_CALIBRATION)->isEnabled());
  EXPECT_EQ(frame.GetMenuItemCount({}), 6);
  EXPECT_EQ(frame.MenuAction(ID_HELP_INDEX), nullptr);
}

TEST_F(MainFrameTest, WithoutLanguageFileMenusReadTheDefaultAndCambiaLinguaIsEmpty) {
  for (uint8_t extended : {0, 1}) {
    std::vector<QString> texts = Texts(*MakeFrame(nullptr, extended), extended);
    // Position of ID_CHANGE_LANGUAGE in Texts: 4 + 1 + 3 = 8 in the ordinary menu, and 10 with the
    // two calibration texts before it.
    const size_t cambia = extended ? 10 : 8;
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], i == cambia ? "" : "()----()") << i;
  }
}

TEST_F(MainFrameTest, ComMenuSwitchesPortsAndFallsBackWhenThePortIsMissing) {
  CopyLanguageFile("ING");
  AddDevice(1);
  AddDevice(2);
  AddMissingPort(3);
  auto frame = MakeFrame("ING", 0);
  frame->show();
  OpenLink(1);
  EXPECT_EQ(CheckedPorts(*frame), std::vector<int>{1});

  // COM3 cannot be opened, so after the message everything must be back on COM1: the global, the
  // open device, the raised RTS and the tick.
  frame->MenuAction(ID_COM3)->trigger();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "The communication port could not be opened.");
  EXPECT_EQ(m_boxes[0].caption, "ERROR");
  EXPECT_EQ(m_boxes[0].style, plat::MB_ICONEXCLAMATION);
  EXPECT_EQ(g_comPort, 1);
  EXPECT_EQ(LinkPort(), 1);
  EXPECT_TRUE(RtsRaised());
  EXPECT_EQ(CheckedPorts(*frame), std::vector<int>{1});

  frame->MenuAction(ID_COM2)->trigger();
  // Still the one box from COM3: a switch that works says nothing.
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(g_comPort, 2);
  EXPECT_EQ(LinkPort(), 2);
  EXPECT_TRUE(RtsRaised());
  EXPECT_EQ(CheckedPorts(*frame), std::vector<int>{2});
  EXPECT_TRUE(frame->isVisible());
  // The new port stays with this run only.
  EXPECT_FALSE(plat::FileExists(PathOf("ZYL.INI")));
}

TEST_F(MainFrameTest, ComMenuWorksWhenTheLinkWasClosedMeanwhile) {
  AddDevice(1);
  AddDevice(2);
  auto frame = MakeFrame("ITA", 0);
  frame->show();
  OpenLink(1);
  g_serialLink.DisattivaComunicazione();  // as the live display leaves it when it ends

  // With no link open there is no old port to release, and the switch must still open COM2 and
  // raise RTS without a message.
  frame->MenuAction(ID_COM2)->trigger();
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(LinkPort(), 2);
  EXPECT_TRUE(RtsRaised());
}

class RtsDropFails : public plat::SerialFaults {
 public:
  // Only dropping RTS fails, with a non-zero code; other functions get 0, so raising the line
  // still works.
  uint32_t OnEscape(int, uint32_t function) override { return function == plat::CLRRTS ? 31u : 0u; }
};

TEST_F(MainFrameTest, RtsThatCannotBeDroppedEndsTheProgramAfterItsMessage) {
  CopyLanguageFile("ITA");
  AddDevice(1);
  AddDevice(2);
  auto frame = MakeFrame("ITA", 0);
  frame->show();
  OpenLink(1);
  RtsDropFails faults;
  plat::SetSerialFaults(&faults);

  frame->MenuAction(ID_COM2)->trigger();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Impossibile disattivare la linea RTS.");
  EXPECT_EQ(m_boxes[0].caption, "");
  // COM2 is present, so the failed drop alone causes this. Unlike a missing port, it has no
  // fallback: the frame closes and the link ends.
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(g_serialLink.IsActive());
}

TEST_F(MainFrameTest, ClosingTheFrameClosesTheLink) {
  AddDevice(1);
  auto frame = MakeFrame("ITA", 0);
  frame->show();
  OpenLink(1);
  // The link was opened just before, so finding it inactive afterwards shows that closing released
  // it.
  frame->MenuAction(plat::ID_APP_EXIT)->trigger();
  EXPECT_FALSE(frame->isVisible());
  EXPECT_FALSE(g_serialLink.IsActive());
}

TEST_F(MainFrameTest, FrameScreenshotsInTwoLanguages) {
  CopyAllLanguageFiles();
  // The program folder is the test folder here, so the pictures must be copied in for the view to
  // have art to draw.
  for (const QString& art : QDir(KELVAST_BIN_DIR).entryList({"*.bmp", "*.png", "*.pcx"}, QDir::Files))
    QFile::copy(QString(KELVAST_BIN_DIR) + "/" + art, QString::fromStdString(PathOf(art.toStdString())));
  for (const char* code : {"ITA", "TED"}) {
    auto frame = MakeFrame(code, 1);
    frame->resize(800, 600);
    frame->show();
    frame->UpdateCommandUI();
    QMenu* file = frame->GetSubMenu({0});
    const QRect title = frame->menuBar()->actionGeometry(frame->menuBar()->actions().at(0));
    // popup() returns at once, unlike exec(), so the test can go on while the menu is open, but it
    // has to wait for it to appear.
    file->popup(frame->menuBar()->mapToGlobal(title.bottomLeft()));
    ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000));
    // Grabs the frame widget alone. The open menu is a window of its own and is missing from the
    // picture until it is painted in below.
    QImage shot = frame->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath(QString("terminal-frame-%1-closed.png").arg(code))));
    // The picture: the art in the view, the menu titles written in the bar.
    EXPECT_GT(DistinctColours(shot, AreaIn(*frame, *frame->centralWidget())), 8) << "no art";
    EXPECT_GT(PixelsNear(shot, AreaIn(*frame, *frame->menuBar()), Qt::black, 150), 50) << "no menu titles";
    // Kept before the menu is painted over the shot, as the baseline for the last count.
    const QImage closed = shot.copy();
    QPainter painter(&shot);
    painter.drawPixmap(frame->menuBar()->mapTo(frame.get(), title.bottomLeft()), file->grab());
    // Painting has to end before the image is saved and measured.
    painter.end();
    file->hide();
    EXPECT_TRUE(shot.save(ScreenshotPath(QString("terminal-frame-%1.png").arg(code))));
    // The open menu's entries written where it was laid over the frame: more text there than the
    // frame alone shows.
    const QRect menu(frame->menuBar()->mapTo(frame.get(), title.bottomLeft()), file->size());
    // Counting the difference discounts dark pixels already there: if the closed frame shows 40 in
    // this area, the open menu needs at least 141.
    EXPECT_GT(PixelsNear(shot, menu, Qt::black, 150) - PixelsNear(closed, menu, Qt::black, 150), 100)
        << "no menu entries";
  }
}

}  // namespace
