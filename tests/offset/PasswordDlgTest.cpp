// The password dialog in front of the offset dialog, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <sstream>
#include <vector>

#include "CMasterPassword.h"
#include "CPasswordDlg.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "WriteChecks.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"
#include "ui/MessageBox.h"
#include "ui/UiTypes.h"

namespace {

// Runs the password dialog and checks the texts it and the device-write errors rely on. The
// fixture points the global configuration and language paths into a temporary folder and records
// message boxes through a hook instead of showing them. Since DoModal blocks, a test first queues
// a zero-delay timer, which then works the dialog from inside its event loop and has to end it for
// the call to return. The OffsetTexts tests use no fixture: they read the five language files in
// the source tree, and the last one shows real message boxes, so it needs the hook gone, as
// TearDown leaves it.
constexpr int kLeftOpen = -99;

class PasswordDlgTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    g_configFile = m_dir.path().toStdString() + "/ZYL.INI";
    g_languageFile = m_dir.path().toStdString() + "/Tarvion.TST";
    // These texts are the test's own, so the expected captions and messages do not depend on any
    // shipped translation.
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s16", "PASSWORD"}, {"s34", "NONE CONFIGURED"}, {"s35", "WRONG"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    // Answering IDOK at once keeps a refusal from blocking the test. The hook captures this
    // fixture, so it must be removed before the fixture is destroyed.
    plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      return plat::IDOK;
    });
  }
  void TearDown() override {
    plat::SetMessageBoxHook({});
    // The stored password outlives the object that set it, as the tests show by using a new
    // CMasterPassword for each call. Left in place, it would carry over into the next test.
    CMasterPassword().Clear();
  }
  // Types `entry`, presses OK and returns the dialog's result (kLeftOpen when it stayed open).
  int Enter(const std::string& entry) {
    CPasswordDlg dlg;
    // The timer cannot fire before DoModal starts processing events, so it may be queued ahead of
    // it. The captured references stay valid because Enter is still waiting in DoModal when it
    // runs.
    QTimer::singleShot(0, &dlg, [&] {
      auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CPasswordDlg::IDC_PASSWORD));
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      QTest::keyClicks(edit, QString::fromStdString(entry));
      qobject_cast<QPushButton*>(dlg.GetDlgItem(plat::IDOK))->click();
      // An accepted password has already closed the dialog during the click. A refused one leaves
      // it open, and without this call DoModal would never return: "kel-42" against "Kel-42" ends
      // here with -99, which differs from both 1 for accepted and 0 for cancelled.
      if (dlg.isVisible()) dlg.EndDialog(kLeftOpen);
    });
    return dlg.DoModal();
  }

  QTemporaryDir m_dir;
  std::vector<plat::MessageBoxCall> m_boxes;
};

struct PasswordCase {
  // Becomes part of the GoogleTest test name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  const char* configured;  // OFFSET_GEN, or nullptr for none
  const char* master;      // the master password, or nullptr for none
  const char* entry;
  int result;
  const char* box;  // text of the box, or nullptr
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PasswordCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class PasswordCases : public PasswordDlgTest, public testing::WithParamInterface<PasswordCase> {};

TEST_P(PasswordCases, AcceptsOnlyTheConfiguredOrTheMasterPassword) {
  const PasswordCase& c = GetParam();
  // A null pointer writes no key at all, while "" writes the key with an empty value. Both must
  // end in the "NONE CONFIGURED" refusal.
  if (c.configured) {
    ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "OFFSET_GEN", c.configured, g_configFile));
  }
  if (c.master) {
    ASSERT_TRUE(CMasterPassword().Set(c.master));
  }
  EXPECT_EQ(Enter(c.entry), c.result);
  if (c.box == nullptr) {
    EXPECT_TRUE(m_boxes.empty());
    return;
  }
  // Asserted rather than expected, because the lines below index the first box.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, c.box);
  EXPECT_EQ(m_boxes[0].caption, "PASSWORD");
  // The style also carries button bits, so only the icon part is compared.
  EXPECT_EQ(m_boxes[0].style & plat::MB_ICONMASK, plat::MB_ICONEXCLAMATION);
}

// The master password opens the dialog only when OFFSET_GEN is configured too: "offsetword" gives
// 1 beside "Kel-42", but is refused when nothing is configured. An empty entry does not match an
// empty configured value either.
INSTANTIATE_TEST_SUITE_P(
    Entries, PasswordCases,
    testing::Values(
        PasswordCase{"Configured", "Kel-42", nullptr, "Kel-42", 1, nullptr},
        PasswordCase{"CaseCounts", "Kel-42", nullptr, "kel-42", kLeftOpen, "WRONG"},
        PasswordCase{"Master", "Kel-42", "offsetword", "offsetword", 1, nullptr},
        PasswordCase{"MasterCaseCounts", "Kel-42", "offsetword", "OFFSETWORD", kLeftOpen, "WRONG"},
        PasswordCase{"NotConfiguredRefusesEven", nullptr, "offsetword", "offsetword", kLeftOpen, "NONE CONFIGURED"},
        PasswordCase{"NotConfiguredMarker", nullptr, nullptr, "()----()", kLeftOpen, "NONE CONFIGURED"},
        PasswordCase{"EmptyValueIsNotAPassword", "", nullptr, "", kLeftOpen, "NONE CONFIGURED"}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

TEST_F(PasswordDlgTest, MasterPasswordIsKeptOnlyAsASaltedDigest) {
  ASSERT_TRUE(CMasterPassword().Set("offsetword"));
  // Reads the stored value directly, since Matches alone could not tell a digest from plain text.
  const std::optional<std::string> stored =
      plat::RegistryStore().GetString("HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Access", "MasterPassword");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->find("offsetword"), std::string::npos);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(stored->rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_FALSE(CMasterPassword().Matches(""));
  EXPECT_FALSE(CMasterPassword().Matches("offsetwor"));
  EXPECT_TRUE(CMasterPassword().Matches("offsetword"));
  // The program's command sets and clears it.
  std::istringstream in("another\n");
  std::ostringstream out, err;
  // Writable arrays, because RunCommand takes its arguments as char* and string literals are
  // const.
  char arg0[] = "Tarvion", set[] = "--set-master-password", clear[] = "--clear-master-password";
  char* setArgs[] = {arg0, set};
  // The arguments hold only the switch; the new password comes from the input stream. It must
  // match without the line's newline, and it replaces "offsetword".
  EXPECT_EQ(CMasterPassword().RunCommand(2, setArgs, in, out, err), 0);
  EXPECT_TRUE(CMasterPassword().Matches("another"));
  char* clearArgs[] = {arg0, clear};
  EXPECT_EQ(CMasterPassword().RunCommand(2, clearArgs, in, out, err), 0);
  EXPECT_FALSE(CMasterPassword().IsSet());
}

TEST_F(PasswordDlgTest, CancelEndsWithZeroAndTheEntryIsHidden) {
  ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "OFFSET_GEN", "Kel-42", g_configFile));
  // Replaces the fixture's language file with the shipped English one, so the caption checked
  // below is the real one. The next SetUp points the path back to a temporary folder.
  g_languageFile = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion.ING";
  CPasswordDlg dlg;
  QTimer::singleShot(0, &dlg, [&] {
    QTest::keyClicks(dlg.GetDlgItem(CPasswordDlg::IDC_PASSWORD), "secret");
    EXPECT_EQ(dlg.GetWindowText(), "Password");
    const QString dir = qEnvironmentVariable("KELVAST_SCREENSHOT_DIR", KELVAST_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QImage shot = dlg.grab().toImage();
    EXPECT_TRUE(shot.save(dir + "/password-ING.png"));
    // The entry shows its six dots, never the text; both buttons carry their captions.
    auto* entry = qobject_cast<QLineEdit*>(dlg.GetDlgItem(CPasswordDlg::IDC_PASSWORD));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    // The echo mode is only a setting; this looks at the pixels actually drawn in the screenshot.
    EXPECT_GT(CaptionPixels(shot, dlg, *entry), 8) << "no dots drawn";
    const QStringList blank = BlankButtons(dlg, shot);
    EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
    // Cancel must end the dialog without judging the entry: "secret" is wrong, yet no box may
    // appear.
    qobject_cast<QPushButton*>(dlg.GetDlgItem(plat::IDCANCEL))->click();
  });
  EXPECT_EQ(dlg.DoModal(), 0);
  EXPECT_TRUE(m_boxes.empty());
}

}  // namespace

TEST(OffsetTexts, EveryLanguageFileCarriesThem) {
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    SCOPED_TRACE(language);
    const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
    // The default is empty, so a missing key and an empty text both fail.
    for (const char* key : {"s1", "s2", "s3"})
      EXPECT_FALSE(plat::GetPrivateProfileString("PASSWORD", key, "", 200, file).empty()) << key;
    for (const char* key : {"s1", "s3", "s4", "s5", "s6", "s7"})
      EXPECT_FALSE(plat::GetPrivateProfileString("IMPOSTA_OFFSET", key, "", 100, file).empty()) << key;
  }
}

// The refusals and failures of device writes have texts of their own in every language, each a
// translation rather than a copy of the English one.
TEST(OffsetTexts, WriteRefusalsHaveTheirOwnTextInEveryLanguage) {
  const auto text = [](const char* language, const char* key) {
    const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
    return plat::GetPrivateProfileString("ERRORI", key, "", 200, file);
  };
  for (const char* key : {"s221", "s222", "s223", "s224", "s225", "s226", "s260", "s261"}) {
    SCOPED_TRACE(key);
    for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
      SCOPED_TRACE(language);
      EXPECT_FALSE(text(language, key).empty());
      EXPECT_NE(text(language, key), text(language, "s36"));
      // English is skipped, as its text would be compared with itself.
      if (std::string(language) != "ING") {
        EXPECT_NE(text(language, key), text("ING", key));
      }
    }
  }
  // The offset a board can hold in place of the one asked, and the names of values in a list.
  const auto written = [](const char* language, const char* key) {
    const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
    return plat::GetPrivateProfileString("CONTROLLO_SCRITTURA", key, "", 200, file);
  };
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    SCOPED_TRACE(language);
    std::string out;
    // The translated text is itself the format, so each language must accept two numbers. The
    // second, 16.1, must show up in the result with its decimal.
    EXPECT_TRUE(plat::TryFormatChecked(written(language, "s40"), {15.7, 16.1}, out)) << out;
    EXPECT_NE(out.find("16.1"), std::string::npos) << out;
    EXPECT_FALSE(written(language, "s41").empty());
    EXPECT_FALSE(written(language, "s42").empty());
    if (std::string(language) != "ING") {
      EXPECT_NE(written(language, "s40"), written("ING", "s40"));
      EXPECT_NE(written(language, "s41"), written("ING", "s41"));
    }
  }
}

// The boxes that carry those texts show them whole, in every language (screenshots are kept).
TEST(OffsetTexts, WriteRefusalBoxesShowTheirWholeText) {
  const QString dir = qEnvironmentVariable("KELVAST_SCREENSHOT_DIR", KELVAST_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    const std::string file = std::string(KELVAST_SOURCE_DIR) + "/terminal/resources/Tarvion." + language;
    const auto text = [&](const char* key) {
      return QString::fromStdString(plat::GetPrivateProfileString("ERRORI", key, "", 200, file));
    };
    // SettingName and NotKeptText are given no file, so the language is set through the global
    // while the list is built. The other texts name their file themselves, which is why it can be
    // cleared before the boxes are shown.
    g_languageFile = file;
    const std::string nearest =
        plat::FormatChecked(plat::GetPrivateProfileString("CONTROLLO_SCRITTURA", "s40", "", 200, file), -49.9, -48.8);
    // Every value a write can fail to keep, named.
    const QString notKept = NotKeptText({SettingName("VIS_TEMP", "S22"), SettingName("VIS_TEMP", "S23"),
                                         SettingName("VIS_TEMP", "S18"), SettingName("VIS_TEMP", "s28"),
                                         SettingName("VIS_TEMP", "S31"), SettingName("VIS_TEMP", "S24"),
                                         SettingName("CONTROLLO_SCRITTURA", "s41")});
    g_languageFile.clear();
    // The longest refusal, the failure box of a write cut in the middle, the values not kept, the
    // gain factor and the offset the board can hold.
    const struct {
      const char* name;
      QString text;
      // The styles differ in buttons as well as icon, so the layout is checked with one button and
      // with two.
      unsigned style;
    } boxes[] = {{"refusal", text("s222"), plat::MB_ICONEXCLAMATION},
                 {"incomplete", text("s13") + "\n" + text("s225"), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP},
                 {"notkept", notKept, plat::MB_ICONEXCLAMATION},
                 {"gainfactor", text("s261"), plat::MB_ICONEXCLAMATION},
                 {"nearest", QString::fromStdString(nearest), plat::MB_OKCANCEL | plat::MB_ICONINFORMATION}};
    for (const auto& box : boxes) {
      SCOPED_TRACE(std::string(language) + " " + box.name);
      bool seen = false;
      // Fires inside the modal loop of MessageBox below, while the locals it captures are still
      // alive.
      QTimer::singleShot(0, [&] {
        QWidget* shown = QApplication::activeModalWidget();
        ASSERT_NE(shown, nullptr);
        // A box can hold other labels, such as its icon, so only the one with exactly this text is
        // measured.
        for (QLabel* label : shown->findChildren<QLabel*>()) {
          if (label->text() != box.text) continue;
          seen = true;
          // Every line of the text has room: nothing is cut at the bottom or the side.
          EXPECT_GE(label->height(), label->heightForWidth(label->width()));
          EXPECT_LE(label->geometry().right(), shown->width());
        }
        const QImage shot = shown->grab().toImage();
        EXPECT_TRUE(shot.save(dir + "/write-" + box.name + "-" + language + ".png"));
        const QStringList blank = BlankButtons(*shown, shot);
        EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
        // Ends the modal loop; otherwise MessageBox would not return.
        shown->close();
      });
      plat::MessageBox(nullptr, box.text, text("s9"), box.style);
      // Without this, a box whose text was altered or missing would pass, since no label would
      // have been measured.
      EXPECT_TRUE(seen);
    }
  }
}
