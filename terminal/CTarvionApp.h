#pragma once
// The terminal's application object. InitInstance registers the control files, reads ZYL.INI and
// the language, runs the start-up dialog that opens the library link, and shows the main frame
// with the menu the command line chooses; ExitInstance keeps the start-message setting.
//
// The registry handling (the settings key, StartMessage, the state the live display starts from)
// and what else a build sets up for itself at start lives in CTarvionAppSettings.cpp, which a
// variant build replaces.
#include <memory>
#include <string>

class CMainFrame;
class QApplication;

class CTarvionApp {
 public:
  CTarvionApp();
  virtual ~CTarvionApp();
  CTarvionApp(const CTarvionApp&) = delete;
  CTarvionApp& operator=(const CTarvionApp&) = delete;

  // The whole command line after the program's name, as typed: the arguments joined by one blank.
  void SetCommandLine(const std::string& commandLine) { m_lpCmdLine = commandLine; }
  static std::string JoinCommandLine(int argc, char** argv);

  // False ends the program.
  virtual bool InitInstance();
  virtual int ExitInstance();
  // InitInstance, the message loop while the frame is open, ExitInstance; the program's result.
  // Every window is destroyed before it returns. Should the display go away meanwhile, the
  // program ends through EndSession instead (see plat::SessionEnd).
  int Run(QApplication& application);
  // The display went away: the link closes as the frame's close closes it (the start-up dialog's
  // link when there is no frame yet) and ExitInstance keeps the settings. No window is touched.
  void EndSession();

  // Qt's standard texts (the buttons of message boxes) in the language of g_languageFile: its
  // extension names the language whatever its case; a file of no known language takes
  // g_languageIndex. Called at start and on every change of language.
  static void UseLanguageForStandardTexts();
  // That language's index.
  static int StandardTextsLanguage();

  // ID_APP_ABOUT: the about box.
  void OnAppAbout();

  CMainFrame* GetMainWnd() const { return m_pMainWnd.get(); }
  // Closes and destroys the main frame (and the LCD font) while the application still runs.
  void DestroyMainWnd();

  // Shared by the openings of the live display (see there).
  int m_linkState = 0;
  int m_skipReconnect = 0;
  int m_startMessage = 0;
  int m_firmwareRelease = 0;

 protected:
  // What the build sets up for itself once the common resources are in place (the variant file).
  void SetUpBuild();
  // The settings key and the values read from it before anything else (the variant file).
  void LoadRegistrySettings();
  // The state the live display finds after start-up (the variant file).
  void PrepareLinkState();

  std::string m_lpCmdLine;
  std::string m_registryKey;  // company part of the settings key
  std::unique_ptr<CMainFrame> m_pMainWnd;

 private:
  bool RegisterControlFiles();
};

extern CTarvionApp theApp;
