/*
 * Builds the notices about board writes that did not happen or did not finish, from the
 * CONTROLLO_SCRITTURA texts of the language file, with the caller's wording put in place of their
 * %1.
 */
#include "OtherBoardNotice.h"

#include <cstdio>

#include "LanguageText.h"
#include "ui/Resources.h"

void TellOtherBoard(plat::DialogBase& dialog, const QString& notWritten) {
  const QString text = LanguageText("CONTROLLO_SCRITTURA", "s43", "", 1000).arg(notWritten);
  dialog.MessageBox(text, LanguageText("ERRORI", "S9", "", 200), plat::MB_ICONEXCLAMATION);
}

void TellUnfinishedWrite(plat::DialogBase& dialog, bool byUser, const QString& what, const QString& numbers) {
  if (byUser) {
    const QString text = LanguageText("CONTROLLO_SCRITTURA", "s80", "", 1000).arg(what);
    dialog.MessageBox(text, LanguageText("ERRORI", "S9", "", 200), plat::MB_ICONEXCLAMATION);
    return;
  }
  // The first three values go in with one call, so a marker inside the window title is not
  // replaced by a later value; the numbers then fill %4.
  const QString line = QStringLiteral("%1: %2: %3 (%4)\n")
                           .arg(plat::Resources::AppTitle(), dialog.GetWindowText(),
                                LanguageText("CONTROLLO_SCRITTURA", "s81", "", 1000).arg(what), numbers);
  std::fputs(line.toUtf8().constData(), stderr);
  std::fflush(stderr);
}
