/*
 * Gives the production dialogs their common helpers around the language file, which g_languageFile
 * names: numbers are read from it, texts are written back, and the error boxes take their wording
 * from it. The box functions look a text up by section and key, let WithArgs fill in its
 * placeholders where it takes arguments, and show it with the stop icon. TypedWordsOnTheWire
 * stands apart: it packs sent but unacknowledged words into the record a closing dialog works
 * from.
 */
#include "ProductionSupport.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "LanguageText.h"
#include "LibraryLink.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/IniDocument.h"
#include "profile/PrivateProfile.h"
#include "ui/MessageBox.h"

namespace production {

// strtol skips leading blanks and stops at the first character that is no digit, so "12abc" gives
// 12. Where long has 64 bits the two checks do the clamping: "3000000000" becomes 2147483647.
int LeadingInt(const std::string& text) {
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int ReadLanguageInt(const char* section, const char* key) {
  return LeadingInt(plat::GetPrivateProfileString(section, key, "", 200, g_languageFile));
}

bool WriteLanguageString(const char* section, const char* key, const std::string& value, plat::WriteFault* why) {
  if (why) *why = plat::WriteFault::Other;
  if (g_languageFile.empty()) return false;
  // Carries the document's refusal of the value out of the lambda, so that the result is true only
  // when the value was accepted and the file written.
  bool storable = true;
  const bool written = plat::UpdatePrivateProfile(
      g_languageFile,
      [&](plat::IniDocument& doc) {
        storable = doc.Set(section, key, value);
        return storable;
      },
      why);
  return written && storable;
}

QFont DialogFont() {
  QFont font(QStringLiteral("Arial"));
  // Lets Qt choose another sans serif face where Arial is not installed.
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
  // The same key in two sections names two different texts; the second goes on a line of its own.
  if (cut) text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s13", "", 400);
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

// Without an argument the list still holds one empty string, so a %1 in the text disappears
// instead of staying visible.
void ShowRefusal(QWidget* parent, const char* key, const QString& arg) { ShowRefusal(parent, key, QStringList{arg}); }

void ShowRefusal(QWidget* parent, const char* key, const QStringList& args) {
  const QString text = WithArgs(LanguageText("CONTROLLO_SCRITTURA", key, "", 1000), args);
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

void ShowError(QWidget* parent, const char* key, const QStringList& args) {
  const QString text = WithArgs(LanguageText(kErrorSection, key, "", 1000), args);
  plat::MessageBox(parent, text, QString(), plat::MB_OK | plat::MB_ICONHAND);
}

void ShowLotStateNotSaved(QWidget* parent, plat::WriteFault why) {
  const QString file = QString::fromStdString(plat::BaseName(g_languageFile));
  if (why == plat::WriteFault::FolderReadOnly) {
    // The order is fixed by the text: %1 is the file, %2 its folder.
    ShowError(parent, "s285", {file, QString::fromStdString(plat::DirName(g_languageFile))});
  } else {
    ShowError(parent, "s21", {file});
  }
}

void TellOtherBoardInCycle(QWidget* parent, const char* stepKey) {
  ShowRefusal(parent, "s57", LanguageText("CONTROLLO_SCRITTURA", stepKey, "", 400));
}

void TellUnfinishedAtProgramEnd(plat::DialogBase& dialog, bool byUser, const QString& what, const QString& numbers) {
  if (!byUser) TellUnfinishedWrite(dialog, false, what, numbers);
}

std::optional<UnfinishedWrite> TypedWordsOnTheWire(const std::vector<UnfinishedWrite::Word>& sent, bool cut,
                                                   std::function<QString(const UnfinishedWrite::Word&)> name) {
  if (sent.empty()) return std::nullopt;
  UnfinishedWrite write;
  write.toGo = sent;
  write.queued = cut ? 0 : sent.size();
  write.cut = cut;
  write.describe = [sent, name = std::move(name)](const std::vector<uint8_t>& left) {
    QStringList names;
    // Only the length of `left` counts. With three words sent and one left, i starts at 2 and just
    // the third is named; std::min keeps the unsigned subtraction from wrapping round.
    for (size_t i = sent.size() - std::min(left.size(), sent.size()); i < sent.size(); ++i) names << name(sent[i]);
    return names.join(QStringLiteral(", "));
  };
  write.tell = &TellUnfinishedWrite;
  return write;
}

QString WithArgs(const QString& text, const QStringList& args) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // -1 stands for no digit, so a % at the end of the text is copied as it is. Only one digit is
    // read: "%12" is argument 1 followed by "2".
    const int n = i + 1 < text.size() ? text[i + 1].digitValue() : -1;
    if (text[i] == QLatin1Char('%') && n >= 1 && n <= args.size()) {
      // Inserted text is not scanned again, so an argument that itself contains "%2" comes out
      // unchanged.
      out += args[n - 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace production
