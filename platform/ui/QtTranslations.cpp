/*
 * Switches the translator Qt uses for its own texts. Use loads the new file before RemoveInstalled
 * drops the old translator, so at most one from here is installed; g_translator owns it and
 * g_language changes along with it.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace plat {
namespace {

std::unique_ptr<QTranslator> g_translator;
QString g_language = QStringLiteral("en");

void RemoveInstalled() {
  if (!g_translator) return;
  QCoreApplication::removeTranslator(g_translator.get());
  g_translator.reset();
}

}  // namespace

QString QtTranslations::Folder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool QtTranslations::Use(const QString& language) {
  const QString code = language.trimmed().toLower();
  // A blank code leaves the present language alone, unlike a failed load, which goes to English.
  if (code.isEmpty()) return false;
  if (code == QLatin1String("en")) {
    RemoveInstalled();
    g_language = code;
    return true;
  }
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + code, Folder())) {
    // Nothing this machine can show in that language: English, rather than the language before.
    RemoveInstalled();
    g_language = QStringLiteral("en");
    return false;
  }
  RemoveInstalled();
  QCoreApplication::installTranslator(translator.get());
  // The move keeps the object's address, so the pointer just installed stays valid.
  g_translator = std::move(translator);
  g_language = code;
  return true;
}

QString QtTranslations::Current() { return g_language; }

}  // namespace plat
