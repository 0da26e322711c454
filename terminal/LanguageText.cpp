#include "LanguageText.h"

#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"

int LanguageIndexOfCode(const std::string& code) {
  for (const LanguageEntry& e : kLanguages) {
    if (code == e.code) return e.index;
  }
  return -1;
}

std::string LanguageFilePath(const std::string& programDir, const std::string& linguaValue) {
  if (linguaValue.find_first_of("/\\") != std::string::npos) return {};
  return plat::JoinPath(programDir, "Tarvion." + linguaValue);
}

std::string ReadLanguageText(const char* section, const char* key, const char* defaultText,
                             size_t size) {
  // An empty path opens nothing, so every key takes its default.
  return plat::GetPrivateProfileString(section, key, defaultText, size, g_languageFile);
}

QString LanguageText(const char* section, const char* key, const char* defaultText, size_t size) {
  return QString::fromStdString(ReadLanguageText(section, key, defaultText, size));
}
