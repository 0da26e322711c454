/*
 * Exercises a FrameWindow built from a menu, toolbar, bitmap and string that the fixture registers
 * in the shared Resources registry before each test and clears after it. The tests then rename
 * menu entries, open menus by emitting aboutToShow, trigger actions and read back what the window
 * shows. Handlers log the ids they ran, so a command that was refused shows up as a missing entry.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "UiTestSupport.h"
#include "ui/FrameWindow.h"
#include "ui/Resources.h"

using namespace plat;

namespace {

constexpr int ID_TEMP_DISPLAY = 32771;
constexpr int ID_OFFSET = 32797;
// COM 2 is addressed as ID_COM1 + 1, that is 32781, so the two ids must stay consecutive.
constexpr int ID_COM1 = 32780;
constexpr int ID_CALIBRATION = 32784;
constexpr int ID_HELP = 57670;
constexpr int ID_ABOUT = 57664;

class FrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using M = MenuItem;
    // The tests address entries by position, so the order here matters. Separators count too: {0,
    // 2} is the port sub-menu and {0, 3} the separator after it.
    MenuResource menu;
    menu.popups = {
        M::Popup("&File", {M::Command("Temperatures Display", ID_TEMP_DISPLAY), M::Command("OffSet", ID_OFFSET),
                           M::Popup("Communication Port", {M::Command("COM 1", ID_COM1), M::Command("COM 2", ID_COM1 + 1)}),
                           M::Sep(), M::Command("&Quit", ID_APP_EXIT)}),
        M::Popup("Calibration", {M::Command("Calibrazione", ID_CALIBRATION)}),
        M::Popup("&View", {M::Command("Tool &Bar", ID_VIEW_TOOLBAR), M::Command("&Status Bar", ID_VIEW_STATUS_BAR)}),
        M::Popup("&?", {M::Command("&About Tarvion...", ID_ABOUT), M::Command("&Help", ID_HELP)}),
    };
    Resources::RegisterMenu(129, menu);
    // At 16 pixels a button, 48 pixels hold three images, one for each nonzero id in the toolbar.
    // The zeros still take a place among the toolbar's actions, which puts the buttons at 0, 2 and
    // 4.
    QImage strip(48, 15, QImage::Format_RGB32);
    strip.fill(Qt::darkCyan);
    Resources::RegisterBitmap(129, strip);
    Resources::RegisterToolbar(129, ToolbarResource{129, {16, 15}, {ID_TEMP_DISPLAY, 0, ID_CALIBRATION, 0, ID_ABOUT}});
    // The part after the line break is what the button's tooltip must show.
    Resources::RegisterString(ID_ABOUT, "Informazioni\nInformazioni su Tarvion");
  }
  void TearDown() override { Resources::Clear(); }
};

TEST_F(FrameWindowTest, MenusRenameByPositionAndCommand) {
  FrameWindow frame;
  ASSERT_TRUE(frame.LoadMenu(129));
  // A failed load must leave the menu already loaded in place: the count below is still 4.
  EXPECT_FALSE(frame.LoadMenu(12345));
  EXPECT_EQ(frame.GetMenuItemCount({}), 4);

  EXPECT_TRUE(frame.ModifyMenuByPosition({0}, "Archivio"));
  EXPECT_TRUE(frame.ModifyMenuByPosition({0, 2}, "Porta seriale"));
  EXPECT_TRUE(frame.ModifyMenuByCommand(ID_OFFSET, "Scostamento", {0}));
  EXPECT_TRUE(frame.ModifyMenuByCommand(ID_COM1, "Porta 1"));  // found inside the sub-menu
  EXPECT_FALSE(frame.ModifyMenuByCommand(ID_CALIBRATION, "x", {0}));  // not in that drop-down
  EXPECT_FALSE(frame.ModifyMenuByPosition({0, 3}, "x"));  // a separator
  EXPECT_FALSE(frame.ModifyMenuByPosition({9}, "x"));

  EXPECT_EQ(frame.GetMenuString({0}), "Archivio");
  EXPECT_EQ(frame.GetMenuString({0, 2}), "Porta seriale");
  EXPECT_EQ(frame.GetSubMenu({0, 2})->actions().size(), 2);  // the renamed sub-menu keeps its items
  EXPECT_EQ(frame.GetMenuStringByCommand(ID_OFFSET), "Scostamento");
  EXPECT_EQ(frame.GetMenuStringByCommand(ID_COM1), "Porta 1");
  EXPECT_EQ(frame.GetMenuString({1, 0}), "Calibrazione");
}

TEST_F(FrameWindowTest, CommandsRouteAndUpdateBeforeTheMenuShows) {
  FrameWindow frame;
  ASSERT_TRUE(frame.LoadMenu(129));
  ASSERT_TRUE(frame.LoadToolBar(129));
  int comPort = 1;
  std::vector<int> ran;
  for (int n = 0; n < 2; ++n) {
    // n is copied because the handlers run after the loop has ended; comPort is shared by
    // reference, so both update handlers see the latest choice.
    frame.SetCommandHandler(ID_COM1 + n, [&, n] {
      comPort = n + 1;
      ran.push_back(ID_COM1 + n);
    });
    frame.SetUpdateHandler(ID_COM1 + n, [&, n](CmdUI& ui) { ui.SetCheck(comPort == n + 1); });
  }
  frame.SetCommandHandler(ID_TEMP_DISPLAY, [&] { ran.push_back(ID_TEMP_DISPLAY); });
  frame.SetCommandHandler(ID_CALIBRATION, [&] { ran.push_back(ID_CALIBRATION); });
  frame.SetUpdateHandler(ID_CALIBRATION, [](CmdUI& ui) { ui.Enable(false); });

  QMenu* ports = frame.GetSubMenu({0, 2});
  // Emitting the signal stands for opening the menu, which is when the update handlers set the
  // check marks.
  emit ports->aboutToShow();
  EXPECT_TRUE(frame.MenuAction(ID_COM1)->isChecked());
  EXPECT_FALSE(frame.MenuAction(ID_COM1 + 1)->isChecked());

  frame.MenuAction(ID_COM1 + 1)->trigger();
  emit ports->aboutToShow();
  EXPECT_EQ(comPort, 2);
  EXPECT_FALSE(frame.MenuAction(ID_COM1)->isChecked());
  EXPECT_TRUE(frame.MenuAction(ID_COM1 + 1)->isChecked());

  // Each drop-down is refreshed by its own signal: {1} holds Calibrazione, {3} holds Help.
  emit frame.GetSubMenu({1})->aboutToShow();
  emit frame.GetSubMenu({3})->aboutToShow();
  EXPECT_FALSE(frame.MenuAction(ID_CALIBRATION)->isEnabled());
  EXPECT_FALSE(frame.MenuAction(ID_HELP)->isEnabled());  // no handler: shown disabled
  EXPECT_TRUE(frame.MenuAction(ID_TEMP_DISPLAY)->isEnabled());

  // Toolbar buttons follow the same state; a disabled command does not run from anywhere.
  const QList<QAction*> tools = frame.ToolBar()->actions();
  ASSERT_EQ(tools.size(), 5);
  EXPECT_FALSE(tools[2]->isEnabled());
  EXPECT_EQ(tools[4]->toolTip(), "Informazioni su Tarvion");
  EXPECT_FALSE(tools[0]->icon().isNull());
  tools[0]->trigger();
  EXPECT_FALSE(frame.OnCmdMsg(ID_HELP));
  // With the action forced on, Qt delivers the trigger, so the frame itself has to refuse the
  // command. The log therefore ends as 32781, 32771, without 32784.
  frame.MenuAction(ID_CALIBRATION)->setEnabled(true);
  frame.MenuAction(ID_CALIBRATION)->trigger();
  EXPECT_EQ(ran, (std::vector<int>{ID_COM1 + 1, ID_TEMP_DISPLAY}));

  // The frame's own commands: the view switches carry a check mark.
  frame.show();
  emit frame.GetSubMenu({2})->aboutToShow();
  EXPECT_TRUE(frame.MenuAction(ID_VIEW_STATUS_BAR)->isChecked());
  frame.MenuAction(ID_VIEW_STATUS_BAR)->trigger();
  EXPECT_TRUE(frame.statusBar()->isHidden());
  // No aboutToShow comes between, so the trigger itself must bring the check mark up to date.
  EXPECT_FALSE(frame.MenuAction(ID_VIEW_STATUS_BAR)->isChecked());
  frame.close();
}

TEST_F(FrameWindowTest, StatusBarShowsIdleTextAndIndicators) {
  FrameWindow frame;
  // Pane 0 is the message text, so the indicators start at pane 1 and the third one is pane 3.
  frame.SetIndicators({ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL});
  EXPECT_EQ(frame.GetPaneText(0), "Pronto");
  EXPECT_EQ(frame.GetPaneText(1), "MA");
  EXPECT_EQ(frame.GetPaneText(3), "BS");
  frame.SetMessageText("Lettura...");
  EXPECT_EQ(frame.GetPaneText(0), "Lettura...");
  // A null message brings the idle text back instead of leaving the pane blank.
  frame.SetMessageText(QString());
  EXPECT_EQ(frame.GetPaneText(0), "Pronto");
}

}  // namespace
