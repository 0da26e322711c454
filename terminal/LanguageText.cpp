/*
 * Finds the language file and reads the dialogs' texts from it. LanguageFilePath builds the path
 * from the configured value, and the readers take their texts from whatever file g_languageFile
 * names at the time of the call, so that global must be set first. WarnIfNotRegularFile stands
 * apart from them: its texts are compiled in.
 */
#include "LanguageText.h"

#include <cerrno>

#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "ui/MessageBox.h"

namespace {

// In language index order: ITA, ING, FRA, TED, SPA. %1 is the file's path.
const char* const kNotRegularFile[kLanguageCount] = {
    "%1 non \u00e8 un file regolare e non viene letto: il programma continua con i valori predefiniti. "
    "Sostituirlo con il file giusto o rimuoverlo.",
    "%1 is not a regular file and is not read: the program goes on with its default values. "
    "Replace it with the proper file or remove it.",
    "%1 n'est pas un fichier ordinaire et n'est pas lu : le programme continue avec ses valeurs par "
    "d\u00e9faut. Remplacez-le par le bon fichier ou supprimez-le.",
    "%1 ist keine regul\u00e4re Datei und wird nicht gelesen: das Programm arbeitet mit den "
    "Standardwerten weiter. Ersetzen Sie sie durch die richtige Datei oder entfernen Sie sie.",
    "%1 no es un archivo normal y no se lee: el programa contin\u00faa con los valores predeterminados. "
    "Sustit\u00fayalo por el archivo correcto o elim\u00ednelo.",
};

}  // namespace

int LanguageIndexOfCode(const std::string& code) {
  for (const LanguageEntry& e : kLanguages) {
    if (code == e.code) return e.index;
  }
  return -1;
}

// The value is not checked against kLanguages: "XYZ" gives the path of Tarvion.XYZ, and its texts
// fall back to their defaults if there is no such file.
std::string LanguageFilePath(const std::string& programDir, const std::string& linguaValue) {
  if (linguaValue.find_first_of("/\\") != std::string::npos) return {};
  return plat::JoinPath(programDir, "Tarvion." + linguaValue);
}

std::string ReadLanguageText(const char* section, const char* key, const char* defaultText,
                             size_t size) {
  // An empty path opens nothing, so every key takes its default.
  return plat::GetPrivateProfileString(section, key, defaultText, size, g_languageFile);
}

// The size limit is applied before the conversion to QString; the default of 200 leaves room for
// 199 characters.
QString LanguageText(const char* section, const char* key, const char* defaultText, size_t size) {
  return QString::fromStdString(ReadLanguageText(section, key, defaultText, size));
}

bool WarnIfNotRegularFile(QWidget* parent, const std::string& path, int languageIndex) {
  if (path.empty()) return false;
  const std::string file = plat::ResolvePath(path);
  plat::FileStamp stamp;
  // Only EINVAL and EISDIR lead to the box; any other failure, such as a missing file, returns
  // quietly. errno has to be read straight after StampOf, before another call can change it.
  if (plat::StampOf(file, stamp) || (errno != EINVAL && errno != EISDIR)) return false;  // a file, or none
  // An index outside 0 to 4, such as the -1 of LanguageIndexOfCode, selects the Italian text.
  const int index = languageIndex >= 0 && languageIndex < kLanguageCount ? languageIndex : 0;
  const QString text = QString::fromUtf8(kNotRegularFile[index]).arg(QString::fromStdString(file));
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return true;
}
