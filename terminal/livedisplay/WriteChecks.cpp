/*
 * Takes its wording from the language file, so names and messages follow the user's language.
 */
#include "WriteChecks.h"

#include "LanguageText.h"
#include "text/FormatChecked.h"

QString SettingName(const char* section, const char* key) {
  // Strips colons and spaces in turn: " MAX : " becomes "MAX :", then "MAX". An empty name ends
  // the loop at once.
  QString name = LanguageText(section, key, "", 100).trimmed();
  while (name.endsWith(QLatin1Char(':'))) name = name.chopped(1).trimmed();
  return name;
}

QString NotKeptText(const QStringList& names) {
  const std::string format = ReadLanguageText("ERRORI", kNotKeptKey, "", 200);
  return QString::fromStdString(plat::FormatChecked(format, names.join(QStringLiteral(", ")).toStdString()));
}
