#include "ProductionSupport.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "LanguageText.h"
#include "LibraryLink.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "ui/MessageBox.h"

namespace production {

int LeadingInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int ReadLanguageInt(const char* section, const char* key) {
  return LeadingInt(plat::GetPrivateProfileString(section, key, "", 200, g_languageFile));
}

bool WriteLanguageInt(const char* section, const char* key, int value) {
  return WriteLanguageString(section, key, std::to_string(value));
}

bool WriteLanguageString(const char* section, const char* key, const std::string& value) {
  if (g_languageFile.empty()) return false;
  return plat::WritePrivateProfileString(section, key, value.c_str(), g_languageFile);
}

bool WriteLanguageInts(const char* section, const std::vector<std::pair<const char*, int>>& values) {
  if (g_languageFile.empty()) return false;
  // The keys are written into a copy beside the file, which then replaces it in one rename.
  std::string data;
  if (!plat::ReadWholeFile(g_languageFile, data)) return false;
  const std::string copy = g_languageFile + ".new";
  bool ok = plat::WriteFileAtomic(copy, data);
  for (const auto& [key, value] : values) {
    if (!ok) break;
    ok = plat::WritePrivateProfileString(section, key, std::to_string(value).c_str(), copy);
  }
  if (ok) ok = std::rename(copy.c_str(), g_languageFile.c_str()) == 0;
  if (!ok) std::remove(copy.c_str());
  return ok;
}

QFont DialogFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(18);  // a cell height of 22 pixels
  font.setWeight(QFont::Normal);
  return font;
}

void ShowError(QWidget* parent, const char* key, size_t size) {
  plat::MessageBox(parent, LanguageText(kErrorSection, key, "", size), QString(), plat::MB_OK | plat::MB_ICONHAND);
}

void ShowLinkFailure(QWidget* parent, bool cut) {
  QString text = LanguageText(kErrorSection, "s13", "", 200);
  if (cut) text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s13", "", 400);
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

void ShowRefusal(QWidget* parent, const char* key, const QString& arg) {
  QString text = LanguageText("CONTROLLO_SCRITTURA", key, "", 400);
  if (text.contains(QLatin1String("%1"))) text = text.arg(arg);
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

bool EnsureLink() { return EnsureLibraryLink(); }

}  // namespace production
