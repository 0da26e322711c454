#include "OtherBoardNotice.h"

#include "LanguageText.h"

void TellOtherBoard(plat::DialogBase& dialog, const QString& notWritten) {
  const QString text = LanguageText("CONTROLLO_SCRITTURA", "s43", "", 1000).arg(notWritten);
  dialog.MessageBox(text, LanguageText("ERRORI", "S9", "", 200), plat::MB_ICONEXCLAMATION);
}
