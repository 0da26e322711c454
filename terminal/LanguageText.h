#pragma once
// The language files: one INI file per language beside the program (Tarvion.ITA ... Tarvion.SPA),
// a section per dialog, keys s1, S2 ... Every dialog reads its texts through g_languageFile when it
// opens, and its message texts when it shows them; a missing file or key gives the default the
// reader passes. Values are UTF-8; a text is cut to the reader's buffer less one character.
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>

struct LanguageEntry {
  const char* code;      // the value of CONFIGURAZIONE/lingua in ZYL.INI
  uint8_t index;         // g_languageIndex
  const char* fileName;  // in the program folder
};

// The five languages in index order: ITA, ING, FRA, TED, SPA.
constexpr LanguageEntry kLanguages[] = {
    {"ITA", 0, "Tarvion.ITA"}, {"ING", 1, "Tarvion.ING"}, {"FRA", 2, "Tarvion.FRA"},
    {"TED", 3, "Tarvion.TED"}, {"SPA", 4, "Tarvion.SPA"},
};
constexpr int kLanguageCount = 5;

// The index of a language code, compared exactly ("ted" is no code); -1 for anything else.
int LanguageIndexOfCode(const std::string& code);

// The language file for the value of CONFIGURAZIONE/lingua: "Tarvion." + value in the program
// folder. A value holding a path separator names no file: the result is empty, and every text
// then takes its default.
std::string LanguageFilePath(const std::string& programDir, const std::string& linguaValue);

// section/key of g_languageFile, or defaultText; at most size - 1 characters.
std::string ReadLanguageText(const char* section, const char* key, const char* defaultText,
                             size_t size = 200);
QString LanguageText(const char* section, const char* key, const char* defaultText,
                     size_t size = 200);

// ZYL.INI or a language file that is there but is no regular file (a FIFO, a folder, a device) is
// not read: every setting or text then takes its default, as when the file is missing. This tells
// the user so, in the language of languageIndex, with a text built into the program (the file at
// fault may be the language file). True when something was shown.
bool WarnIfNotRegularFile(QWidget* parent, const std::string& path, int languageIndex);
