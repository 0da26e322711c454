#pragma once
// What the three calibration dialogs share: the captions of their Forms controls, the counts their
// labels hold, and how a refused write is said. What the board's words mean, and whether a value
// fits its word, is BoardCalibration's. Their activity lamp follows the rule of ActivityLamp.h.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "UnfinishedWrite.h"
#include "ui/DialogTemplate.h"
#include "ui/UiTypes.h"

class BoardCheck;
struct ReplyFrame;

namespace plat {
class DialogBase;
}

namespace calib {

// LCD fields: black background, green figures.
constexpr uint32_t kLcdGreen = 0x00C600;        // RGB(0, 198, 0)
constexpr uint32_t kLcdBrightGreen = 0x00FF00;  // RGB(0, 255, 0)

// Sets the caption of the Forms label or button `id`; with systemColours it also takes the button
// face as back colour and the button text colour as fore colour.
void SetFormsCaption(plat::DialogBase& dialog, int id, const QString& text, bool systemColours);
QString FormsCaption(plat::DialogBase& dialog, int id);
void SetFormsEnabled(plat::DialogBase& dialog, int id, bool enabled);
// Gives a label the program's LCD font.
void SetLcdFont(plat::DialogBase& dialog, int id);
// An LCD number field: the LCD font, green figures (OLE colour) on black, right-aligned.
void SetLcdField(plat::DialogBase& dialog, int id, uint32_t green = kLcdGreen);

// The count a label shows: a whole decimal number, optionally signed. False for an empty text or
// anything that is not a number (such a label holds no count).
bool ParseCount(const QString& text, long& count);

// A refusal of a write, said in the user's language (section CONTROLLO_SCRITTURA), with `arg` in
// place of %1; nothing has been sent.
void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QString& arg = QString());
// The same with args[0] in place of %1, args[1] in place of %2 ...
void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QStringList& args);
// The link-failure question of a dialog that writes in batches: ERRORI s13, and when a batch was
// cut, the words that the board may hold only in part. Returns the answer (Retry or Cancel).
int AskRetryAfterFailure(plat::DialogBase& dialog, bool batchCut);
// The same question when the cut batch carries points captured on a board without a serial
// number: a board put in its place could not be told from it, so the box says that Retry writes
// the points captured before into whatever board is on the port.
int AskRetryAfterFailureUnnumbered(plat::DialogBase& dialog, bool batchCut);

// ---- the board at hand ------------------------------------------------------------------------
// Keeps a word-read reply in `read` when it is one of `words` and not kept yet since read was
// cleared: a later read of the same word (a poll) never replaces what the board's read gave.
void RecordFirst(BoardCheck& read, const ReplyFrame& reply, const std::vector<uint8_t>& words);
// Makes `check` what a write's confirmation compares: in a production cycle every word the cycle
// holds for its board, with the cycle's values; then each of `words` that `read` holds and the
// cycle does not.
void PrepareCheck(BoardCheck& check, const BoardCheck* cycleBoard, const BoardCheck& read,
                  const std::vector<uint8_t>& words);
// The identity words and `more`, in one list.
std::vector<uint8_t> IdentityAnd(std::initializer_list<uint8_t> more);
// The board as read carries no serial number (none read, 0, or beyond what a lot hands out).
bool Unnumbered(const BoardCheck& read);

// ---- a window closed under a write ------------------------------------------------------------
// The write on its way as a closing tells of it (CLinkDialog::WriteOnTheWire): by `name`, what the
// whole write stands for in the user's language (whichever of its words are left), in a box when
// the user closes the window, on standard error when the program ends (TellUnfinishedWrite).
std::optional<UnfinishedWrite> NamedWrite(std::optional<UnfinishedWrite> write, const QString& name);

// Template items, positions in dialog units.
plat::DialogItem FormsLabelItem(int id, int x, int y, int w, int h);
plat::DialogItem FormsButtonItem(int id, int x, int y, int w, int h);
plat::DialogItem LampItem(int id, int x, int y, int w, int h);
plat::DialogItem EditItem(int id, int x, int y, int w, int h);
plat::DialogItem RadioItem(int id, const char* text, int x, int y, int w, int h, bool groupStart);
plat::DialogItem ProgressItem(int id, int x, int y, int w, int h);

}  // namespace calib
