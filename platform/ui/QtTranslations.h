#pragma once
// Qt's own translations of the texts it draws by itself: the standard buttons of message boxes
// ("OK", "Cancel", "Retry", "Yes", "No") and of the other standard dialogs. The programs choose the
// language; the translation files are those this machine's Qt ships (qtbase_<language>.qm).
#include <QString>

namespace plat {

class QtTranslations {
 public:
  // Makes Qt's standard texts speak language, a two-letter code ("it", "en", "fr", "de", "es"),
  // in place of the language used before. English is Qt's own and needs no file. False when this
  // machine has no translation for the language: the standard texts are then English. Boxes made
  // after the call use the new language.
  static bool Use(const QString& language);

  // The language of the standard texts now: the code given to the last successful Use, "en"
  // before any.
  static QString Current();

  // Where the translation files are looked for.
  static QString Folder();
};

}  // namespace plat
