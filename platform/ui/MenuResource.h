#pragma once
// A menu resource: the drop-downs of a menu bar, each a tree of items.
#include <QString>
#include <vector>

namespace plat {

struct MenuItem {
  enum Flag : unsigned { None = 0, Separator = 1, Grayed = 2, Checked = 4 };
  QString text;        // "&File"; a tab separates the accelerator text
  int id = 0;          // command id; 0 for drop-downs and separators
  unsigned flags = None;
  std::vector<MenuItem> items;  // non-empty: a drop-down (popup)

  bool IsPopup() const { return !items.empty(); }
  static MenuItem Command(QString text, int id, unsigned flags = None) {
    return MenuItem{std::move(text), id, flags, {}};
  }
  static MenuItem Popup(QString text, std::vector<MenuItem> items) {
    return MenuItem{std::move(text), 0, None, std::move(items)};
  }
  static MenuItem Sep() { return MenuItem{QString(), 0, Separator, {}}; }
};

struct MenuResource {
  std::vector<MenuItem> popups;  // the menu bar, left to right
};

}  // namespace plat
