#pragma once
// What the production dialogs share: the lot state and presets in the language file, their font,
// their error boxes and the library link check before a dialog's first command.
#include <QFont>
#include <QString>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace production {

// Dialog results the production cycle passes between its dialogs.
constexpr int kDone = 0;
constexpr int kFailed = -1;
constexpr int kClosed = -2;
constexpr int kNewLot = 6;
constexpr int kSameLot = 7;

// The largest number a memory word holds unambiguously (above 14000 a word reads as negative).
constexpr int kMaxWordNumber = 13999;

// Sections of the language file.
constexpr const char* kCycleSection = "INIT_CICLO_TARATURA";
constexpr const char* kErrorSection = "ERRORI";

// The integer value of the text's leading digits, an optional sign allowed; 0 when there are
// none. Values beyond the 32-bit range are clamped.
int LeadingInt(const std::string& text);

// section/key of the language file as a whole number (a missing key counts as 0).
int ReadLanguageInt(const char* section, const char* key);
// Writes value as "%d" into section/key of the language file. False when the file could not be
// written (the old content stays).
bool WriteLanguageInt(const char* section, const char* key, int value);
bool WriteLanguageString(const char* section, const char* key, const std::string& value);
// Writes every key/value into section of the language file as one change: either all of them
// are in the file afterwards or none is (the old content stays).
bool WriteLanguageInts(const char* section, const std::vector<std::pair<const char*, int>>& values);

// ARIAL of height 22, normal weight: the font of every production dialog's texts.
QFont DialogFont();

// ERRORI/key in a box with the program's title and a stop icon.
void ShowError(QWidget* parent, const char* key, size_t size = 200);
// The device stopped answering. When a write of a chain was under way (`cut`), the box says too
// that the board may now hold only part of the chain's values.
void ShowLinkFailure(QWidget* parent, bool cut);
// A refused write (section CONTROLLO_SCRITTURA), with `arg` in place of %1, in the same box.
void ShowRefusal(QWidget* parent, const char* key, const QString& arg = QString());

// Makes sure the library link is open before a dialog's first command (the live display closes
// it when it ends). False when it could not be opened; the first command then fails at once.
bool EnsureLink();

}  // namespace production
