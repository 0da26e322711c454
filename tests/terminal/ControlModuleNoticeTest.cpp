// A control module missing from the program folder: File > Temperatures Display names it, says what
// to do, in the language of the language file, and opens nothing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <unistd.h>

#include "CMainFrame.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "components/ModuleLoader.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"

namespace {

// Starts the application, swaps in a program folder that lacks one module, triggers the main
// window's temperature display command and checks the box that comes up. StartWithout does the
// preparation and must run first, because both tests go through m_app. UseLanguage then switches
// language between calls, and Expected rebuilds the text from the same language file for
// comparison. One test reads the boxes recorded in m_boxes, the other removes the message box hook
// and inspects a real QMessageBox.
constexpr const char* kModules[] = {"fm20.dll", "Calorix.ocx", "Redmark.ocx"};

class MissingControlModule : public TerminalFixture {
 protected:
  // The null check covers a start that failed before m_app was created. The window goes before the
  // application object, and both before the base fixture.
  void TearDown() override {
    if (m_app) m_app->DestroyMainWnd();
    m_app.reset();
    TerminalFixture::TearDown();
  }

  // Tarvion started as usual, then a program folder that lacks `missing` (the others linked in
  // from the build's, so nothing is loaded twice).
  void StartWithout(const std::string& missing) {
    CopyAllLanguageFiles();
    WriteConfig("[CONFIGURAZIONE]\nlingua=ITA\nporta_com=COM1\n");
    AddDevice(1);
    m_app = std::make_unique<CTarvionApp>();
    ASSERT_TRUE(m_app->InitInstance());
    ASSERT_NE(m_app->GetMainWnd(), nullptr);
    m_boxes.clear();
    // Made beside the build's program folder because link() cannot cross file systems, which a
    // folder under the system's temporary path might require.
    m_modules = std::make_unique<QTemporaryDir>(QString(KELVAST_BIN_DIR) + "/../missing-module-XXXXXX");
    ASSERT_TRUE(m_modules->isValid());
    for (const char* module : kModules) {
      if (module == missing) continue;
      const std::string from = std::string(KELVAST_BIN_DIR) + "/" + module;
      const std::string to = m_modules->filePath(module).toStdString();
      ASSERT_EQ(::link(from.c_str(), to.c_str()), 0) << module;
    }
    // Switched only after InitInstance, so the start-up itself still runs with the usual program
    // folder.
    plat::ModuleLoader::SetProgramFolder(m_modules->path().toStdString());
  }

  void UseLanguage(const char* code, uint8_t index) {
    g_languageFile = LanguageFilePath(Folder(), code);
    g_languageIndex = index;
    CTarvionApp::UseLanguageForStandardTexts();
  }

  // An absent key reads as empty, and the check below stops an empty text from being taken as the
  // expected one.
  std::string Expected(const std::string& module) const {
    const std::string format = plat::GetPrivateProfileString("ERRORI", "s290", "", 1000, g_languageFile);
    EXPECT_FALSE(format.empty());
    return plat::FormatChecked(format, module, plat::ModuleLoader::ProgramFolder());
  }

  std::unique_ptr<CTarvionApp> m_app;
  // Held as a member because QTemporaryDir deletes its folder when destroyed, while the module
  // loader still points there.
  std::unique_ptr<QTemporaryDir> m_modules;
};

class MissingModuleNamed : public MissingControlModule, public testing::WithParamInterface<const char*> {};

TEST_P(MissingModuleNamed, TemperaturesDisplayNamesItInEveryLanguage) {
  const std::string module = GetParam();
  StartWithout(module);
  QStringList seen;
  for (const LanguageEntry& language : kLanguages) {
    SCOPED_TRACE(language.code);
    UseLanguage(language.code, language.index);
    m_boxes.clear();
    m_app->GetMainWnd()->OnTempDisplay();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.toStdString(), Expected(module));
    EXPECT_TRUE(m_boxes[0].text.contains(QString::fromStdString(module)));
    EXPECT_EQ(m_boxes[0].caption, "Tarvion");
    EXPECT_EQ(m_boxes[0].style, plat::MB_ICONSTOP);
    // Each language must word the notice differently, so a file carrying another language's text
    // fails here.
    EXPECT_FALSE(seen.contains(m_boxes[0].text));
    seen << m_boxes[0].text;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, MissingModuleNamed, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "fm20.dll" becomes "fm20_dll".
                           return QString(info.param).replace('.', '_').toStdString();
                         });

// The box as shown, in each language: the whole text drawn, nothing cut, its button captioned.
TEST_F(MissingControlModule, BoxScreenshotsInEveryLanguage) {
  StartWithout("Calorix.ocx");
  plat::SetMessageBoxHook({});
  for (const LanguageEntry& language : kLanguages) {
    SCOPED_TRACE(language.code);
    UseLanguage(language.code, language.index);
    // Set up before the command, because OnTempDisplay does not return until the box is closed;
    // accept() closes it, and Done() confirms that the checks ran.
    WhenModal<QMessageBox> answer([&](QMessageBox* box) {
      const QImage shot = box->grab().toImage();
      EXPECT_TRUE(shot.save(ScreenshotPath(QString("missing-module-%1.png").arg(language.code))));
      EXPECT_TRUE(box->text().contains("Calorix.ocx"));
      const QStringList undrawn = UndrawnTexts(*box, shot);
      EXPECT_TRUE(undrawn.isEmpty()) << undrawn.join(" | ").toStdString();
      const QStringList clipped = ClippedTexts(*box);
      EXPECT_TRUE(clipped.isEmpty()) << clipped.join(" | ").toStdString();
      const QStringList blank = BlankButtons(*box, shot);
      EXPECT_TRUE(blank.isEmpty()) << blank.join(" | ").toStdString();
      box->accept();
    });
    m_app->GetMainWnd()->OnTempDisplay();
    EXPECT_TRUE(answer.Done());
  }
}

}  // namespace
