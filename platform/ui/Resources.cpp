/*
 * Keeps the program's resources in tables by id and hands them out on request. Register calls fill
 * one set of tables, and Load calls look an id up there and return a copy, so what a caller holds
 * does not change when the table does. Strings have a second source, the framework's built-in
 * texts, asked only when the table has no entry. A bitmap entry may be just a file name, and its
 * file is then read anew at each load.
 */
#include "ui/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <variant>

#include "ui/UiTypes.h"

namespace plat {
namespace {

// One mutex guards all five maps, so each access to a map has to hold it. It is not recursive: a
// function that holds it must not call another one here that locks.
struct Tables {
  std::mutex mutex;
  std::map<int, QString> strings;
  std::map<int, std::variant<QString, QImage>> bitmaps;
  std::map<int, MenuResource> menus;
  std::map<int, ToolbarResource> toolbars;
  std::map<int, DialogTemplate> dialogs;
};

// Never destroyed: a program ending at a lost display or a session's signal still reads its texts
// (the caption of its settings) after exit() has begun, when the destructors of the statics made
// after the session end was armed have already run.
Tables& tables() {
  // Built at the first call, whichever function makes it, so registration does not depend on the
  // order in which static objects are set up.
  static Tables* const t = new Tables;
  return *t;
}

// The framework's texts of the Italian system the programs were made for.
QString frameworkString(int id) {
  switch (id) {
    case AFX_IDS_IDLEMESSAGE: return QStringLiteral("Pronto");
    case ID_INDICATOR_CAPS: return QStringLiteral("MA");
    case ID_INDICATOR_NUM: return QStringLiteral("NUM");
    case ID_INDICATOR_SCRL: return QStringLiteral("BS");
    case AFX_IDP_PARSE_INT: return QStringLiteral("Immettere un valore integer.");
    case AFX_IDP_PARSE_REAL: return QStringLiteral("Immettere un numero.");
    case AFX_IDP_PARSE_INT_RANGE: return QStringLiteral("Immettere un valore integer compreso tra %1 e %2.");
    case AFX_IDP_PARSE_REAL_RANGE: return QStringLiteral("Immettere un numero compreso tra %1 e %2.");
    case AFX_IDP_PARSE_STRING_SIZE: return QStringLiteral("Immettere al massimo %1 caratteri.");
    case AFX_IDP_PARSE_UINT: return QStringLiteral("Digitare un valore integer positivo.");
    case AFX_IDP_PARSE_UINT_RANGE:
      return QStringLiteral("Digitare un valore integer positivo compreso tra %1 e %2.");
    default: return QString();
  }
}

// The file of that name in the current directory, matched without regard to case.
QString resolveFile(const QString& name) {
  // A Qt resource path or a name that exists as written is taken as it is, which spares the
  // directory scan and lets an exact match win over one that differs in case.
  if (name.startsWith(':') || QFileInfo::exists(name)) return name;
  QFileInfo info(name);
  QDir dir = info.dir();
  // Only the last part of the name is matched loosely; the directory in front of it must be
  // spelled exactly. With no match the name goes back unchanged, and loading it then gives a null
  // image.
  const QStringList entries = dir.entryList(QDir::Files);
  for (const QString& entry : entries) {
    if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  }
  return name;
}

}  // namespace

void Resources::RegisterString(int id, const QString& text) {
  std::lock_guard lock(tables().mutex);
  tables().strings[id] = text;
}

QString Resources::LoadString(int id) {
  {
    std::lock_guard lock(tables().mutex);
    auto it = tables().strings.find(id);
    // A registered text wins even when it is empty, so a program can blank out a framework text.
    if (it != tables().strings.end()) return it->second;
  }
  return frameworkString(id);
}

bool Resources::HasString(int id) {
  std::lock_guard lock(tables().mutex);
  // Tests for null, not for empty: an unknown id gives a null string, while a registered empty
  // text still counts as present.
  return tables().strings.count(id) != 0 || !frameworkString(id).isNull();
}

QString Resources::AppTitle() {
  QString title = LoadString(AFX_IDS_APP_TITLE);
  // LoadString has released the lock by now. Without an application object the title stays empty.
  if (title.isEmpty() && QCoreApplication::instance() != nullptr) {
    title = QCoreApplication::applicationName();
  }
  return title;
}

void Resources::RegisterBitmap(int id, const QString& fileName) {
  std::lock_guard lock(tables().mutex);
  // Names and images share one map, so a later registration of either kind replaces the earlier
  // one.
  tables().bitmaps[id] = fileName;
}

void Resources::RegisterBitmap(int id, const QImage& image) {
  std::lock_guard lock(tables().mutex);
  tables().bitmaps[id] = image;
}

QImage Resources::LoadBitmap(int id) {
  // The entry is copied out under the lock and used after it is released, so a slow file read does
  // not hold up other threads.
  std::variant<QString, QImage> entry;
  {
    std::lock_guard lock(tables().mutex);
    auto it = tables().bitmaps.find(id);
    if (it == tables().bitmaps.end()) return QImage();
    entry = it->second;
  }
  if (auto* image = std::get_if<QImage>(&entry)) return *image;
  return QImage(resolveFile(std::get<QString>(entry)));
}

std::map<int, QString> Resources::BitmapFiles() {
  std::map<int, QString> files;
  std::lock_guard lock(tables().mutex);
  for (const auto& [id, entry] : tables().bitmaps) {
    // Entries registered as images have no file name and are left out.
    if (const auto* name = std::get_if<QString>(&entry)) files.emplace(id, *name);
  }
  return files;
}

void Resources::RegisterMenu(int id, const MenuResource& menu) {
  std::lock_guard lock(tables().mutex);
  tables().menus[id] = menu;
}

std::optional<MenuResource> Resources::LoadMenu(int id) {
  std::lock_guard lock(tables().mutex);
  auto it = tables().menus.find(id);
  if (it == tables().menus.end()) return std::nullopt;
  return it->second;
}

void Resources::RegisterToolbar(int id, const ToolbarResource& toolbar) {
  std::lock_guard lock(tables().mutex);
  tables().toolbars[id] = toolbar;
}

std::optional<ToolbarResource> Resources::LoadToolbar(int id) {
  std::lock_guard lock(tables().mutex);
  auto it = tables().toolbars.find(id);
  if (it == tables().toolbars.end()) return std::nullopt;
  return it->second;
}

void Resources::RegisterDialog(int id, const DialogTemplate& dialog) {
  std::lock_guard lock(tables().mutex);
  tables().dialogs[id] = dialog;
}

std::optional<DialogTemplate> Resources::LoadDialog(int id) {
  std::lock_guard lock(tables().mutex);
  auto it = tables().dialogs.find(id);
  if (it == tables().dialogs.end()) return std::nullopt;
  return it->second;
}

void Resources::Clear() {
  // One lock covers all five, so no other thread sees the tables half emptied. The framework's
  // texts are not in them and remain available.
  std::lock_guard lock(tables().mutex);
  tables().strings.clear();
  tables().bitmaps.clear();
  tables().menus.clear();
  tables().toolbars.clear();
  tables().dialogs.clear();
}

}  // namespace plat
