#pragma once
// The program's resource tables by numeric id: strings, bitmaps, menus, toolbars and dialog
// templates. Each program registers its tables at start-up; lookups are thread-safe.
#include <QImage>
#include <QString>
#include <map>
#include <optional>

#include "ui/DialogTemplate.h"
#include "ui/MenuResource.h"
#include "ui/ToolbarResource.h"

namespace plat {

class Resources {
 public:
  static void RegisterString(int id, const QString& text);
  // The registered text; else the framework's own text for its ids; else an empty string.
  static QString LoadString(int id);
  static bool HasString(int id);
  // The program's title: string AFX_IDS_APP_TITLE, else the application name.
  static QString AppTitle();

  // A bitmap by file name (looked up in the current directory without regard to case, or a Qt
  // resource path ":/...") or as an image made by the program.
  static void RegisterBitmap(int id, const QString& fileName);
  static void RegisterBitmap(int id, const QImage& image);
  static QImage LoadBitmap(int id);  // null image when unknown or unreadable
  // The bitmaps registered by file name: id and file name, by id.
  static std::map<int, QString> BitmapFiles();

  static void RegisterMenu(int id, const MenuResource& menu);
  static std::optional<MenuResource> LoadMenu(int id);

  static void RegisterToolbar(int id, const ToolbarResource& toolbar);
  static std::optional<ToolbarResource> LoadToolbar(int id);

  static void RegisterDialog(int id, const DialogTemplate& dialog);
  static std::optional<DialogTemplate> LoadDialog(int id);

  // Forgets everything the program registered (tests).
  static void Clear();
};

}  // namespace plat
