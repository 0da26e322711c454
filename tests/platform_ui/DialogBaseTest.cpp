/*
 * Runs real dialogs built from templates registered in memory and checks their controls, field
 * exchange, modal runs, timers and posted messages. The fixture registers the templates and
 * replaces message boxes with a hook that records them, so no test waits for a click. TestDialog
 * records the callbacks it gets, and the tests compare those records. A dialog must be created, or
 * run by DoModal, before its controls can be used. Heap blocks sent with messages are counted,
 * which shows whether delivered and dropped ones are released exactly once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "PictureChecks.h"
#include "UiTestSupport.h"
#include "ui/DialogBase.h"
#include "ui/FontForFace.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

using namespace plat;

namespace {

constexpr int kTestDialog = 900;
constexpr int kDialogWithUnknownControl = 901;
constexpr int kBitmap = 500;
constexpr uint32_t WM_LINK_REPLY = WM_USER + 1;

// Registers two dialogs: the default one of TestDialog, and a copy with an additional control
// whose class id is registered nowhere in these tests, for the failure path.
void registerTemplates() {
  QImage flag(40, 24, QImage::Format_RGB32);
  flag.fill(Qt::white);
  {
    QPainter p(&flag);
    p.fillRect(0, 0, 13, 24, QColor(0, 146, 70));
    p.fillRect(27, 0, 13, 24, QColor(206, 43, 55));
  }
  Resources::RegisterBitmap(kBitmap, flag);

  DialogTemplate t;
  t.caption = "Parametri";
  t.width = 220;
  t.height = 150;
  // WS_GROUP marks where a radio group begins: 1020 to 1022 form one group, 1030 and 1031 the
  // next, and the flag on check box 1040 closes the second. The picture item names its bitmap by
  // number in the text field.
  t.items = {
      TemplateItem(ItemClass::GroupBox, -1, "Soglie", {5, 4, 120, 62}),
      TemplateItem(ItemClass::Static, -1, "MIN:", {10, 16, 40, 8}),
      TemplateItem(ItemClass::Edit, 1001, "", {55, 14, 60, 12}),
      TemplateItem(ItemClass::Static, -1, "Riferimento:", {10, 32, 44, 8}),
      TemplateItem(ItemClass::Edit, 1002, "", {55, 30, 60, 12}, ES_RIGHT),
      TemplateItem(ItemClass::Static, -1, "N. serie:", {10, 48, 40, 8}),
      TemplateItem(ItemClass::Edit, 1003, "", {55, 46, 60, 12}),
      TemplateItem(ItemClass::Static, -1, "Azione:", {10, 72, 40, 8}),
      TemplateItem(ItemClass::ComboDropList, 1010, "", {55, 70, 60, 60}, WS_VSCROLL),
      TemplateItem(ItemClass::ComboDropDown, 1011, "", {55, 88, 60, 60}),
      TemplateItem(ItemClass::RadioButton, 1020, "K", {130, 10, 40, 10}, WS_GROUP),
      TemplateItem(ItemClass::RadioButton, 1021, "J", {130, 22, 40, 10}),
      TemplateItem(ItemClass::RadioButton, 1022, "PT100", {130, 34, 40, 10}),
      TemplateItem(ItemClass::RadioButton, 1030, "On", {175, 10, 40, 10}, WS_GROUP),
      TemplateItem(ItemClass::RadioButton, 1031, "Off", {175, 22, 40, 10}),
      TemplateItem(ItemClass::CheckBox, 1040, "Ritenzione", {130, 50, 80, 10}, WS_GROUP),
      TemplateItem(ItemClass::Picture, 1060, QString::number(kBitmap), {175, 70, 0, 0}),
      TemplateItem(ItemClass::Progress, 1050, "", {10, 108, 200, 10}),
      TemplateItem(ItemClass::PushButton, IDOK, "OK", {110, 128, 50, 14}, BS_DEFPUSHBUTTON),
      TemplateItem(ItemClass::PushButton, IDCANCEL, "Annulla", {165, 128, 50, 14}),
  };
  Resources::RegisterDialog(kTestDialog, t);

  DialogTemplate withControl = t;
  DialogItem gauge = TemplateItem(ItemClass::ActiveX, 1070, "", {10, 10, 50, 50});
  gauge.clsid = "{00000000-0000-0000-0000-00000000DEAD}";
  gauge.initData = {0, 0, 0, 0};
  withControl.items.push_back(gauge);
  Resources::RegisterDialog(kDialogWithUnknownControl, withControl);
}

// Blocks that travel with WM_LINK_REPLY; the count shows leaks and double frees.
std::atomic<int> g_liveBlocks{0};
// Constructor and destructor keep the count: above zero at the end of a test means a leak, below
// zero a double delete.
struct Block {
  Block() { ++g_liveBlocks; }
  ~Block() { --g_liveBlocks; }
  int payload = 0;
};
// Handed to PostMessage to free a block that is never delivered. Delivered ones are deleted in
// OnMessage instead, so exactly one of the two must run for a message.
void dropBlock(intptr_t lParam) { delete reinterpret_cast<Block*>(lParam); }

// Records commands, ticks and payloads for the tests, and fills the controls in OnInitDialog. The
// public members m_min, m_ref and m_serial are the values exchanged with edits 1001 to 1003.
class TestDialog : public DialogBase {
 public:
  explicit TestDialog(int templateId = kTestDialog) : DialogBase(templateId) {}

  int m_min = 5;
  double m_ref = 1.5;
  unsigned m_serial = 7;

  int initCalls = 0;
  int endFromInit = 0;  // nonzero: OnInitDialog ends the dialog with it
  std::vector<std::pair<int, int>> commands;
  std::vector<int> ticks;
  std::vector<int> payloads;
  std::thread::id messageThread;
  std::function<void(int)> onTimer;

 protected:
  bool OnInitDialog() override {
    ++initCalls;
    DialogBase::OnInitDialog();
    Combo(1010).AddString("Spegni");
    Combo(1010).AddString("Accendi");
    Combo(1010).SetCurSel(0);
    CheckRadioButton(1020, 1022, 1021);
    CheckRadioButton(1030, 1031, 1030);
    Progress(1050).SetRange(0, 5);
    Progress(1050).SetPos(3);
    SetControlColors(1002, Qt::black, QColor(0, 198, 0));
    SetDlgItemFont(1002, FontForFace("LcdD", 16));
    if (endFromInit != 0) EndDialog(endFromInit);
    return true;
  }
  // One routine serves both directions: UpdateData(false) shows the members, UpdateData(true)
  // reads the edits. Order matters, since the first failure stops the rest, and the range check
  // has to follow the transfer of the value it tests.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, 1001, m_min);
    DDV_MinMaxInt(dx, m_min, -50, 150);
    DDX_Text(dx, 1002, m_ref);
    DDX_Text(dx, 1003, m_serial);
  }
  void OnCommand(int id, int code) override { commands.emplace_back(id, code); }
  void OnTimer(int id) override {
    ticks.push_back(id);
    if (onTimer) onTimer(id);
  }
  void OnMessage(uint32_t msg, WPARAM, LPARAM lParam) override {
    if (msg != WM_LINK_REPLY) return;
    messageThread = std::this_thread::get_id();
    auto* block = reinterpret_cast<Block*>(lParam);
    payloads.push_back(block->payload);
    delete block;
  }
};

class DialogBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTemplates();
    // Each box is stored and answered with IDOK at once; a real one would stop the test until
    // somebody pressed a button.
    SetMessageBoxHook([this](const MessageBoxCall& call) {
      boxes.push_back(call);
      return IDOK;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it must go before the fixture does.
    SetMessageBoxHook({});
    Resources::Clear();
  }
  std::vector<MessageBoxCall> boxes;
};

TEST_F(DialogBaseTest, BuildsTemplateControlsAndLoadsMembers) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.GetWindowText(), "Parametri");
  ASSERT_NE(qobject_cast<QLineEdit*>(dlg.GetDlgItem(1001)), nullptr);
  EXPECT_EQ(dlg.GetDlgItemText(1001), "5");
  EXPECT_EQ(dlg.GetDlgItemText(1002), "1.5");
  EXPECT_EQ(dlg.GetDlgItemText(1003), "7");
  EXPECT_EQ(dlg.GetDlgItem(4242), nullptr);

  // Two radio groups on one parent stay independent; a click keeps its own group exclusive.
  EXPECT_EQ(dlg.GetCheckedRadioButton(1020, 1022), 1021);
  EXPECT_EQ(dlg.GetCheckedRadioButton(1030, 1031), 1030);
  qobject_cast<QRadioButton*>(dlg.GetDlgItem(1022))->click();
  EXPECT_EQ(dlg.GetCheckedRadioButton(1020, 1022), 1022);
  EXPECT_EQ(dlg.IsDlgButtonChecked(1021), 0);
  EXPECT_EQ(dlg.GetCheckedRadioButton(1030, 1031), 1030);
  qobject_cast<QRadioButton*>(dlg.GetDlgItem(1022))->click();  // a second click does not clear it
  EXPECT_EQ(dlg.IsDlgButtonChecked(1022), 1);

  // Notifications: user changes reach OnCommand, selecting from code sends nothing.
  dlg.commands.clear();
  dlg.SetDlgItemText(1001, "12");
  qobject_cast<QComboBox*>(dlg.GetDlgItem(1010))->activated(1);
  dlg.Combo(1010).SetCurSel(1);
  // Text set from code counts as a change and gives EN_CHANGE. The combo entry comes from the
  // activated signal, emitted here as a user's pick would; SetCurSel adds nothing, so two entries
  // remain.
  const std::vector<std::pair<int, int>> expected = {{1001, EN_CHANGE}, {1010, CBN_SELCHANGE}};
  EXPECT_EQ(dlg.commands, expected);

  // The LCD field draws black with green digits in a DSEG face.
  QWidget* lcd = dlg.GetDlgItem(1002);
  EXPECT_EQ(lcd->palette().color(QPalette::Base), QColor(Qt::black));
  EXPECT_EQ(lcd->palette().color(QPalette::Text), QColor(0, 198, 0));
  // QFontInfo names the font actually used, so a silent fallback for a missing face is caught;
  // QFont would only repeat the request.
  EXPECT_TRUE(QFontInfo(lcd->font()).family().contains("DSEG"));

  dlg.SetDlgItemText(1001, "5");
  dlg.GetDlgItem(1001)->setFocus();
  QDir().mkpath(KELVAST_SCREENSHOT_DIR);
  const QImage shot = dlg.grab().toImage();
  EXPECT_TRUE(shot.save(QString(KELVAST_SCREENSHOT_DIR) + "/platform_ui_dialog.png"));
  // The picture: green digits lit in the LCD field, both buttons captioned.
  EXPECT_GT(PixelsNear(shot, AreaIn(dlg, *lcd), QColor(0, 198, 0), 120), 20) << "no lit digits";
  const QStringList blank = BlankButtons(dlg, shot);
  EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
  dlg.DestroyWindow();
}

// A progress control at rest is drawn as a bar, not as an empty entry field: its track is not the
// white of the edits beside it.
TEST_F(DialogBaseTest, IdleProgressBarDoesNotLookLikeAnEntryField) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  // At 0 nothing is filled, so the sample a quarter of the width right of the centre shows the
  // track.
  dlg.Progress(1050).SetPos(0);
  dlg.show();
  const QImage shot = dlg.grab().toImage();
  QWidget* bar = dlg.GetDlgItem(1050);
  QWidget* edit = dlg.GetDlgItem(1001);
  // Sample the inside of each, away from frame and text.
  const QColor track = shot.pixelColor(bar->geometry().center() + QPoint(bar->width() / 4, 0));
  const QColor field = shot.pixelColor(edit->geometry().topLeft() + QPoint(edit->width() - 6, edit->height() / 2));
  EXPECT_NE(track, field);
  EXPECT_LT(track.lightness(), field.lightness() - 20);
  dlg.DestroyWindow();
}

// A combo box given a larger font holds its letters whole: it grows to the font's height, and an
// entry wider than the field is drawn narrower instead of cut off.
TEST_F(DialogBaseTest, ComboBoxFitsTheLettersOfItsFont) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(1010));
  combo->addItem("INVERSA");
  combo->setCurrentIndex(combo->count() - 1);
  const QFont large = FontForFace("LcdD", 30);
  dlg.SetDlgItemFont(1011, large);
  EXPECT_GE(dlg.GetDlgItem(1011)->height(), QFontMetrics(large).height() + 4);
  dlg.SetDlgItemFont(1010, FontForFace("LcdD", 16));
  QStyleOptionComboBox option;
  option.initFrom(combo);
  // initFrom copies only the general widget state, so the text has to be set by hand. The edit
  // field rectangle asked for next leaves out frame and arrow.
  option.currentText = combo->currentText();
  const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
  EXPECT_LE(QFontMetrics(combo->font()).horizontalAdvance("INVERSA"), field.width());
  dlg.DestroyWindow();
}

// Blanks around the number are accepted, other trailing text is not, and a failed parse returns 0
// with ok false. Read unsigned, 4294967295 is 0xFFFFFFFF, which comes back as -1 in the int
// result; 99999999999 does not fit in 32 bits and fails.
TEST_F(DialogBaseTest, ItemIntegersParseWholeNumbersOnly) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  struct Case {
    const char* text;
    bool isSigned;
    bool ok;
    int value;
  } cases[] = {{"42", true, true, 42},     {" -17 ", true, true, -17}, {"-17", false, false, 0},
               {"12abc", true, false, 0}, {"", true, false, 0},       {"4294967295", false, true, -1},
               {"99999999999", true, false, 0}};
  for (const Case& c : cases) {
    dlg.SetDlgItemText(1003, c.text);
    // Starts as the opposite of the expected flag, so a call that leaves it alone is caught.
    bool ok = !c.ok;
    EXPECT_EQ(dlg.GetDlgItemInt(1003, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  dlg.DestroyWindow();
}

// Members before the failing field keep their new values, the failing one and those after it their
// old ones. With 12, abc and 99 the minimum becomes 12 while the other two stay 1.5 and 7. A
// minimum of 200 parses but fails the range check, and m_min still ends at 5.
TEST_F(DialogBaseTest, DataExchangeStopsAtTheFailingField) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  struct Case {
    const char* min;
    const char* ref;
    const char* serial;
    const char* message;  // null: passes
    int minAfter;
    double refAfter;
    unsigned serialAfter;
  } cases[] = {
      {"12", "abc", "99", "Immettere un numero.", 12, 1.5, 7},
      {"12x", "2.25", "99", "Immettere un valore integer.", 5, 1.5, 7},
      {"200", "2.25", "99", "Immettere un valore integer compreso tra -50 e 150.", 5, 1.5, 7},
      {"-3", "2.25", "-1", "Digitare un valore integer positivo.", -3, 2.25, 7},
      {" -3 ", "1e-3", "4000000000", nullptr, -3, 0.001, 4000000000u},
  };
  for (const Case& c : cases) {
    dlg.m_min = 5;
    dlg.m_ref = 1.5;
    dlg.m_serial = 7;
    boxes.clear();
    dlg.SetDlgItemText(1001, c.min);
    dlg.SetDlgItemText(1002, c.ref);
    dlg.SetDlgItemText(1003, c.serial);
    EXPECT_EQ(dlg.UpdateData(true), c.message == nullptr) << c.min << " " << c.ref << " " << c.serial;
    if (c.message != nullptr) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(dlg.m_min, c.minAfter);
    EXPECT_DOUBLE_EQ(dlg.m_ref, c.refAfter);
    EXPECT_EQ(dlg.m_serial, c.serialAfter);
  }
  // Loading shows doubles with 15 significant digits.
  dlg.m_ref = 0.1 + 0.2;
  // In binary the sum is 0.30000000000000004; 15 digits round it to 0.3.
  dlg.UpdateData(false);
  EXPECT_EQ(dlg.GetDlgItemText(1002), "0.3");
  dlg.DestroyWindow();
}

TEST_F(DialogBaseTest, ModalRunsEndWithTheirCodesAndRunAgain) {
  TestDialog dlg;
  auto pressLater = [&dlg](int key, QString minText = QString()) {
    // The zero timer fires only once DoModal runs its event loop, so the key arrives when the
    // dialog is up. A null minText leaves the field as it is.
    QTimer::singleShot(0, &dlg, [&dlg, key, minText] {
      if (!minText.isNull()) dlg.SetDlgItemText(1001, minText);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &press);
    });
  };
  pressLater(Qt::Key_Escape);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);

  pressLater(Qt::Key_Return, "33");  // OnOK: the fields pass, the members take them
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_min, 33);

  // Enter with a field that does not parse keeps the dialog open; a timer then ends it.
  dlg.onTimer = [&dlg](int id) {
    if (id == 1) {
      // Killed at once so the step runs a single time. The Return below fails on "x" and leaves
      // the dialog open, so EndDialog decides the code.
      dlg.KillTimer(1);
      dlg.SetDlgItemText(1002, "x");
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(&dlg, &press);
      dlg.EndDialog(-7);
    }
  };
  QTimer::singleShot(0, &dlg, [&dlg] { dlg.SetTimer(1, 5); });
  EXPECT_EQ(dlg.DoModal(), -7);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Immettere un numero.");
  EXPECT_FALSE(dlg.HasTimer(1));  // a run's end stops its timers

  dlg.onTimer = nullptr;
  dlg.endFromInit = 4;  // ended before the loop starts: never shown
  EXPECT_EQ(dlg.DoModal(), 4);
  // One for each DoModal above: Escape, Return, the timer and the early end. The same object is
  // set up anew for every run.
  EXPECT_EQ(dlg.initCalls, 4);
}

TEST_F(DialogBaseTest, UnregisteredControlClassOrTemplateMakesDoModalFail) {
  TestDialog withControl(kDialogWithUnknownControl);
  EXPECT_EQ(withControl.DoModal(), -1);
  // The failure comes before OnInitDialog, so that code never sees a dialog with a control
  // missing.
  EXPECT_EQ(withControl.initCalls, 0);
  TestDialog missing(4711);
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogBaseTest, TimersFireByIdUntilKilled) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.onTimer = [&dlg](int id) {
    if (id == 3) dlg.KillTimer(3);
  };
  dlg.SetTimer(3, 5);
  dlg.SetTimer(4, 10);
  // Four ticks of the 10 ms timer take about 40 ms, ample time for the 5 ms timer to fire again
  // had the kill from its own callback failed.
  ASSERT_TRUE(ui_test::WaitFor([&] { return std::count(dlg.ticks.begin(), dlg.ticks.end(), 4) >= 4; }));
  EXPECT_EQ(std::count(dlg.ticks.begin(), dlg.ticks.end(), 3), 1);
  EXPECT_TRUE(dlg.HasTimer(4));
  dlg.DestroyWindow();
  EXPECT_FALSE(dlg.HasTimer(4));
}

TEST_F(DialogBaseTest, MessagesPostedFromAnotherThreadReachOnMessage) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  MessageTargetPtr target = dlg.Handle();
  std::thread worker([target] {
    for (int i = 1; i <= 3; ++i) {
      auto* block = new Block;
      block->payload = i;
      EXPECT_TRUE(PostMessage(target, WM_LINK_REPLY, 0xC0, reinterpret_cast<LPARAM>(block), dropBlock));
    }
  });
  // Joined before any event loop runs here, so all three messages are waiting together; they must
  // still come in order and on this thread.
  worker.join();
  ASSERT_TRUE(ui_test::WaitFor([&] { return dlg.payloads.size() == 3; }));
  EXPECT_EQ(dlg.payloads, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(dlg.messageThread, std::this_thread::get_id());

  // Waiting messages can be dispatched on the spot.
  PostMessage(target, WM_LINK_REPLY, 0xC0, reinterpret_cast<LPARAM>(new Block), dropBlock);
  dlg.PumpWaitingMessages();
  EXPECT_EQ(dlg.payloads.size(), 4u);
  dlg.DestroyWindow();
  EXPECT_EQ(g_liveBlocks, 0);
}

// PostMessage takes over the block in every case: if it returns false, the block has already been
// freed. The target handle may outlive the dialog and then refuses messages, from other threads
// too.
TEST_F(DialogBaseTest, MessagesToAClosedWindowAreFreed) {
  MessageTargetPtr target;
  {
    TestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    target = dlg.Handle();
    // Waiting when the window closes.
    std::thread worker([target] {
      for (int i = 0; i < 50; ++i) PostMessage(target, WM_LINK_REPLY, 0xEF, reinterpret_cast<LPARAM>(new Block), dropBlock);
    });
    worker.join();
    EXPECT_EQ(g_liveBlocks, 50);
    dlg.DestroyWindow();
    EXPECT_EQ(g_liveBlocks, 0);
    EXPECT_TRUE(dlg.payloads.empty());
    // Posted after the run ended, while the object still lives.
    EXPECT_FALSE(PostMessage(target, WM_LINK_REPLY, 0, reinterpret_cast<LPARAM>(new Block), dropBlock));
    EXPECT_EQ(g_liveBlocks, 0);
    // Waiting when the object itself goes.
    ASSERT_TRUE(dlg.Create());
    // Created again so that one message is waiting; here no DestroyWindow follows, and the
    // destructor at the end of the scope must free it.
    PostMessage(dlg.Handle(), WM_LINK_REPLY, 0, reinterpret_cast<LPARAM>(new Block), dropBlock);
  }
  EXPECT_EQ(g_liveBlocks, 0);
  // Posted after the object is gone.
  std::thread late([target] {
    EXPECT_FALSE(PostMessage(target, WM_LINK_REPLY, 0, reinterpret_cast<LPARAM>(new Block), dropBlock));
  });
  late.join();
  EXPECT_EQ(g_liveBlocks, 0);
  EXPECT_FALSE(PostMessage(nullptr, WM_LINK_REPLY, 0, reinterpret_cast<LPARAM>(new Block), dropBlock));
  EXPECT_EQ(g_liveBlocks, 0);
}

TEST_F(DialogBaseTest, MessagesWaitingWhenTheDialogIsToldToEndAreDroppedNotHandled) {
  TestDialog dlg;
  ASSERT_TRUE(dlg.Create());
  PostMessage(dlg.Handle(), WM_LINK_REPLY, 0xC0, reinterpret_cast<LPARAM>(new Block), dropBlock);
  // EndDialog comes before the pump, so the waiting message meets a dialog already ending: its
  // block is freed by the drop function and OnMessage is not called.
  dlg.EndDialog(IDCANCEL);
  dlg.PumpWaitingMessages();
  EXPECT_TRUE(dlg.payloads.empty());
  EXPECT_EQ(g_liveBlocks, 0);
  dlg.DestroyWindow();
}

}  // namespace
