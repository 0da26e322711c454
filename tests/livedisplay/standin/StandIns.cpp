// Definitions behind the stand-in headers of this folder.
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"

// Language texts are looked up in whichever file g_languageFile names at the time of the call, so
// a test changes language by assigning that global; LanguageText wraps ReadLanguageText and takes
// its bytes as UTF-8.
CTarvionApp theApp;
std::string g_programDir;
std::string g_configFile;
std::string g_languageFile;
uint8_t g_languageIndex = 0;
int g_baudRate = 9600;
int g_comPort = 1;
uint8_t g_extendedMode = 0;

std::string ReadLanguageText(const char* section, const char* key, const char* defaultText, size_t size) {
  return plat::GetPrivateProfileString(section, key, defaultText, size, g_languageFile);
}

QString LanguageText(const char* section, const char* key, const char* defaultText, size_t size) {
  return QString::fromStdString(ReadLanguageText(section, key, defaultText, size));
}
