#pragma once
// What the production dialogs share: the lot state and presets in the language file, their font,
// their error boxes and the library link check before a dialog's first command.
#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "UnfinishedWrite.h"
#include "fs/FileSystem.h"

class QWidget;

namespace plat {
class DialogBase;
}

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
// Writes the text into section/key of the language file. False when the file could not be
// written (the old content stays; `why`, when given, says why).
bool WriteLanguageString(const char* section, const char* key, const std::string& value,
                         plat::WriteFault* why = nullptr);

// ARIAL of height 22, normal weight: the font of every production dialog's texts.
QFont DialogFont();

// ERRORI/key in a box with the program's title and a stop icon.
void ShowError(QWidget* parent, const char* key, size_t size = 200);
// The device stopped answering. When a write of a chain was under way (`cut`), the box says too
// that the board may now hold only part of the chain's values.
void ShowLinkFailure(QWidget* parent, bool cut);
// A refused write (section CONTROLLO_SCRITTURA), with `arg` in place of %1, in the same box.
void ShowRefusal(QWidget* parent, const char* key, const QString& arg = QString());
// The same with args[0] in place of %1, args[1] in place of %2 ...
void ShowRefusal(QWidget* parent, const char* key, const QStringList& args);
// ERRORI/key with args in place of %1, %2 ... in the stop box. A text without them shows as it is.
void ShowError(QWidget* parent, const char* key, const QStringList& args);
// The lot state could not be saved in the language file (ERRORI s21, naming the file; s285
// naming its folder when that is what refused the file).
void ShowLotStateNotSaved(QWidget* parent, plat::WriteFault why = plat::WriteFault::Other);
// The board on the port is not the board the production cycle started on: nothing of the step
// `stepKey` (its name's CONTROLLO_SCRITTURA key) was written into it.
void TellOtherBoardInCycle(QWidget* parent, const char* stepKey);
// How a step that says in a box of its own what a write cut short leaves (the lot's presets, the
// record's checksum) has its closing tell of that write (UnfinishedWrite::tell): no box of the
// closing's when the user closed it (the step's own follows), the closing's line on standard error
// when the program ends.
void TellUnfinishedAtProgramEnd(plat::DialogBase& dialog, bool byUser, const QString& what, const QString& numbers);
// The words typed in a single-word tool and sent, not yet acknowledged (`sent`, in the order they
// went; the board acknowledges in that order, so the words left are the last of them), as the
// closing finishes them: all queued, or none once a link failure cut them. `name` names one word
// with the value it was to take. Nothing when none is on its way.
std::optional<UnfinishedWrite> TypedWordsOnTheWire(const std::vector<UnfinishedWrite::Word>& sent, bool cut,
                                                   std::function<QString(const UnfinishedWrite::Word&)> name);
// text with args[0] in place of %1, args[1] in place of %2 ... (up to %9), in one pass: a
// placeholder without its argument stays as it is.
QString WithArgs(const QString& text, const QStringList& args);

}  // namespace production
