#include "CTarvionApp.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <vector>

#include "CAboutDlg.h"
#include "CAccessWords.h"
#include "CMainFrame.h"
#include "CStartupDlg.h"
#include "ControlModuleNotice.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TerminalResources.h"
#include "fs/FileSystem.h"
#include "process/ProcessStart.h"
#include "profile/PrivateProfile.h"
#include "ui/MessageBox.h"
#include "ui/QtTranslations.h"
#include "ui/Resources.h"
#include "ui/SessionEnd.h"

CTarvionApp theApp;

namespace {

// The control files, registered in this order at every start. QORButton.ocx and QorLabel.ocx are
// not part of this build: their registration fails without a word, as any failed registration does.
constexpr const char* kControlFiles[] = {"fm20.dll", "Calorix.ocx", "Redmark.ocx", "QORButton.ocx",
                                         "QorLabel.ocx"};
constexpr const char* kRegistrationTool = "regsvr";
constexpr const char* kNoLanguage = "()----()";

// Qt's language for each language index: ITA, ING, FRA, TED, SPA.
constexpr const char* kQtLanguages[kLanguageCount] = {"it", "en", "fr", "de", "es"};

void FixedMessage(const QString& text) { plat::MessageBox(nullptr, text, QString(), plat::MB_OK); }

}  // namespace

CTarvionApp::CTarvionApp() = default;

CTarvionApp::~CTarvionApp() {
  // Run destroys the frame before the program ends. A frame still here now outlived the window
  // system support (a static destructor runs after it): it is left alone, never closed.
  static_cast<void>(m_pMainWnd.release());
}

std::string CTarvionApp::JoinCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

int CTarvionApp::StandardTextsLanguage() {
  int index = g_languageIndex < kLanguageCount ? g_languageIndex : 0;
  const std::string& file = g_languageFile;
  const size_t dot = file.find_last_of('.');
  const size_t slash = file.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const QString extension = QString::fromStdString(file.substr(dot + 1));
    for (const LanguageEntry& language : kLanguages) {
      if (extension.compare(QLatin1String(language.code), Qt::CaseInsensitive) == 0) index = language.index;
    }
  }
  return index;
}

void CTarvionApp::UseLanguageForStandardTexts() {
  plat::QtTranslations::Use(QLatin1String(kQtLanguages[StandardTextsLanguage()]));
}

bool CTarvionApp::RegisterControlFiles() {
  // The registration tool and the control files come from the program's own folder, never from
  // wherever the program was started.
  const std::string folder = plat::ProgramFolder();
  const std::string tool = plat::JoinPath(folder, kRegistrationTool);
  for (const char* file : kControlFiles) {
    const std::vector<std::string> args = {"/s", plat::JoinPath(folder, file)};
    if (plat::StartProcess(tool, args, std::string()) != 0) {
      FixedMessage(QString("WinExec reg. %1 failed").arg(file));
      return false;
    }
  }
  return true;
}

bool CTarvionApp::InitInstance() {
  RegisterTerminalResources();
  // A dialog whose controls cannot be created says which module is missing instead of not opening.
  plat::DialogBase::SetControlFailureHandler(TellMissingModules);
  SetUpBuild();
  LoadRegistrySettings();

  if (plat::ProgramFolder().empty()) {
    FixedMessage("GetSystemDirectory failed");
    return false;
  }
  g_programDir = plat::CurrentDirectory();
  if (g_programDir.empty()) {
    FixedMessage("GetCurrentDirectory failed");
    return false;
  }
  if (!RegisterControlFiles()) return false;

  g_configFile = plat::JoinPath(g_programDir, "ZYL.INI");
  // Without its configuration the program speaks Italian, as it does with none.
  WarnIfNotRegularFile(nullptr, g_configFile, 0);
  // The language index comes from an exact code; the file name takes the value as it stands, so
  // "ted" keeps index 0 but reads Tarvion.ted (which is Tarvion.TED: names match without case).
  const std::string code =
      plat::GetPrivateProfileString("CONFIGURAZIONE", "lingua", kNoLanguage, 200, g_configFile);
  g_languageIndex = 0;
  if (code != kNoLanguage) {
    const int index = LanguageIndexOfCode(code);
    if (index >= 0) g_languageIndex = static_cast<uint8_t>(index);
  }
  const std::string extension =
      plat::GetPrivateProfileString("CONFIGURAZIONE", "lingua", "", 259, g_configFile);
  g_languageFile = LanguageFilePath(g_programDir, extension);
  UseLanguageForStandardTexts();
  WarnIfNotRegularFile(nullptr, g_languageFile, StandardTextsLanguage());

  {
    CStartupDlg startup;
    if (startup.DoModal() != 1) return false;
  }

  g_extendedMode = CAccessWords().Matches(m_lpCmdLine) ? 1 : 0;
  m_pMainWnd = std::make_unique<CMainFrame>();
  if (!m_pMainWnd->LoadFrame(g_extendedMode ? IDR_MENU_EXTENDED : IDR_MENU_ORDINARY)) {
    m_pMainWnd.reset();
    g_serialLink.DisattivaComunicazione();
    return false;
  }
  const QImage icon = plat::Resources::LoadBitmap(IDI_MAINFRAME);
  if (!icon.isNull()) m_pMainWnd->setWindowIcon(QIcon(QPixmap::fromImage(icon)));

  PrepareLinkState();
  m_pMainWnd->ShowMaximized();
  return true;
}

int CTarvionApp::Run(QApplication& application) {
  plat::SessionEnd::Arm([this] { EndSession(); });
  if (InitInstance()) application.exec();
  plat::SessionEnd::Disarm();
  const int result = ExitInstance();
  DestroyMainWnd();
  return result;
}

void CTarvionApp::EndSession() {
  if (m_pMainWnd) {
    m_pMainWnd->EndSession();
  } else {
    g_serialLink.DisattivaComunicazione();
  }
  ExitInstance();
}

void CTarvionApp::DestroyMainWnd() {
  if (m_pMainWnd) {
    m_pMainWnd->hide();
    m_pMainWnd.reset();
  }
  g_lcdFont.reset();
}

void CTarvionApp::OnAppAbout() {
  CAboutDlg about(m_pMainWnd.get());
  about.DoModal();
}
