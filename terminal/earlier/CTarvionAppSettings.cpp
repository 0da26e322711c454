// The earlier build's application settings: the dialogs take the classic three-dimensional look,
// its own pictures and menus replace the common ones where they differ, the start-up dialog shows
// its picture and name where its template places them, every command goes out at most three
// times, and the settings key is the framework's default. No start-message setting is read or
// written, and nothing prepares the live display's link state: this build's live display has none.
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "CStartupDlg.h"
#include "CTarvionApp.h"
#include "EarlierResources.h"
#include "LinkGlobals.h"

namespace {
constexpr unsigned kSendsPerCommand = 3;
constexpr const char* kRaisedControlsStyle = "Windows";
}  // namespace

void CTarvionApp::SetUpBuild() {
  if (QStyle* style = QStyleFactory::create(kRaisedControlsStyle)) QApplication::setStyle(style);
  RegisterEarlierResources();
  CStartupDlg::SetLook({QStringLiteral("TARVION"), false});
  g_deviceLink.SetSendsPerCommand(kSendsPerCommand);
}

void CTarvionApp::LoadRegistrySettings() { m_registryKey = "Local AppWizard-Generated Applications"; }

void CTarvionApp::PrepareLinkState() {}

int CTarvionApp::ExitInstance() { return 0; }
