/*
 * Holds the helpers the calibration dialogs call: one set styles or reads a control found by its
 * id, another puts up the refusal and retry boxes, a third builds template items. The board
 * helpers work in sequence: RecordFirst collects what reading a board gave, and PrepareCheck later
 * merges that record with the production cycle's into the one a write is confirmed against. No
 * record is kept here between calls; the caller owns them.
 */
#include "CalibrationSupport.h"

#include <algorithm>

#include "BoardCheck.h"
#include "CCommandButton.h"
#include "CFormsControl.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "OtherBoardNotice.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "ui/DialogBase.h"


namespace calib {

void SetFormsCaption(plat::DialogBase& dialog, int id, const QString& text, bool systemColours) {
  CLabelControl control;  // caption and colours are common to labels and buttons
  control.Attach(dialog.GetControl(id));
  control.SetCaption(text);
  if (systemColours) {
    control.SetBackColor(CFormsControl::kBtnFace);
    control.SetForeColor(CFormsControl::kBtnText);
  }
}

QString FormsCaption(plat::DialogBase& dialog, int id) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  return control.GetCaption();
}

void SetFormsEnabled(plat::DialogBase& dialog, int id, bool enabled) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  control.SetEnabled(enabled);
}

void SetLcdFont(plat::DialogBase& dialog, int id) {
  // Without an LCD font the label keeps the font it has.
  if (!g_lcdFont) return;
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  control.SetFont(*g_lcdFont);
}

void SetLcdField(plat::DialogBase& dialog, int id, uint32_t green) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  if (g_lcdFont) control.SetFont(*g_lcdFont);
  control.SetBackColor(0x000000);
  control.SetForeColor(green);
  control.SetTextAlign(CLabelControl::kAlignRight);
}

bool ParseCount(const QString& text, long& count) {
  bool ok = false;
  // The count is assigned only on success, so the caller's earlier value survives a failed parse.
  // Blanks around the number are dropped: " -12 " gives -12, while "12.5" gives false.
  const long v = text.trimmed().toLong(&ok, 10);
  if (!ok) return false;
  count = v;
  return true;
}

void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QString& arg) {
  // Wrapping arg in a list selects the list overload; passing the bare QString would call this
  // function again without end.
  ShowWriteRefusal(dialog, key, QStringList{arg});
}

void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QStringList& args) {
  const QString text = production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", key, "", 1000), args);
  dialog.MessageBox(text, LanguageText("ERRORI", "S9", "", 200), plat::MB_ICONEXCLAMATION);
}

int AskRetryAfterFailure(plat::DialogBase& dialog, bool batchCut) {
  QString text = LanguageText("ERRORI", "s13", "", 200);
  if (batchCut) text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s5", "", 400);
  return dialog.MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
}

int AskRetryAfterFailureUnnumbered(plat::DialogBase& dialog, bool batchCut) {
  QString text = LanguageText("ERRORI", "s13", "", 200);
  // The extra warning applies only to a cut batch; otherwise the box reads the same as that of
  // AskRetryAfterFailure.
  if (batchCut) {
    text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s5", "", 400);
    text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s56", "", 1000);
  }
  return dialog.MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
}

void RecordFirst(BoardCheck& read, const ReplyFrame& reply, const std::vector<uint8_t>& words) {
  // The header is the word's address added to CMD_EE_WRITE. A smaller header would make the
  // subtraction negative, and the cast would turn it into an unrelated word.
  if (reply.Header() < CMD_EE_WRITE) return;
  const auto word = static_cast<uint8_t>(reply.Header() - CMD_EE_WRITE);
  if (read.Recorded(word)) return;
  read.RecordReply(reply, words);
}

void PrepareCheck(BoardCheck& check, const BoardCheck* cycleBoard, const BoardCheck& read,
                  const std::vector<uint8_t>& words) {
  // Words left from an earlier write would otherwise take part in this confirmation and keep the
  // newer values of read out.
  check.Clear();
  if (cycleBoard != nullptr) {
    // The cycle's words go in first because the loop below skips what is already recorded. If the
    // cycle holds 100 for a word and read holds 120, check gets 100. A word that neither holds
    // stays unrecorded.
    for (unsigned word = 0; word <= EE_LAST_WORD; word += 2)
      if (const auto v = cycleBoard->Value(static_cast<uint8_t>(word))) check.Record(static_cast<uint8_t>(word), *v);
  }
  for (const uint8_t word : words) {
    if (check.Recorded(word)) continue;
    if (const auto v = read.Value(word)) check.Record(word, *v);
  }
}

std::vector<uint8_t> IdentityAnd(std::initializer_list<uint8_t> more) {
  std::vector<uint8_t> words;
  words.reserve(BoardCheck::kIdentityWords.size() + more.size());
  for (const uint8_t word : BoardCheck::kIdentityWords) words.push_back(word);
  for (const uint8_t word : more) words.push_back(word);
  return words;
}

bool Unnumbered(const BoardCheck& read) {
  const auto serial = read.Value(EE_SERIAL);
  // The test for a missing value comes first, since the other two dereference serial. With the
  // limit at 13999, a board with 13999 still counts as numbered and one with 14000 does not.
  return !serial || *serial == 0 || *serial > production::kMaxWordNumber;
}

std::optional<UnfinishedWrite> NamedWrite(std::optional<UnfinishedWrite> write, const QString& name) {
  if (!write) return write;
  // The name is captured by copy because the callback can outlive this call. It ignores the words
  // it is given, so the text stays the same.
  write->describe = [name](const std::vector<uint8_t>&) { return name; };
  write->tell = &TellUnfinishedWrite;
  return write;
}

plat::DialogItem FormsLabelItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CLabelControl::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem FormsButtonItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CCommandButton::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem LampItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CRedmark::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem EditItem(int id, int x, int y, int w, int h) {
  return plat::TemplateItem(plat::ItemClass::Edit, id, QRect(x, y, w, h),
                            plat::WS_TABSTOP | plat::WS_BORDER | plat::ES_RIGHT);
}

plat::DialogItem RadioItem(int id, const char* text, int x, int y, int w, int h, bool groupStart) {
  // WS_GROUP starts a new radio group: pass groupStart for the first button of a set and not for
  // those after it, or they stop excluding each other.
  return plat::TemplateItem(plat::ItemClass::RadioButton, id, QString::fromUtf8(text), QRect(x, y, w, h),
                            plat::WS_TABSTOP | (groupStart ? plat::WS_GROUP : 0u));
}

plat::DialogItem ProgressItem(int id, int x, int y, int w, int h) {
  return plat::TemplateItem(plat::ItemClass::Progress, id, QRect(x, y, w, h));
}

}  // namespace calib
