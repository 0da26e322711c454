#include "EarlierResources.h"

#include <algorithm>

#include "ResourceIds.h"
#include "ui/MenuResource.h"
#include "ui/Resources.h"

namespace {

// Pictures from the program folder, under names of their own beside the common ones.
struct PictureFile {
  int id;
  const char* fileName;
};
constexpr PictureFile kPictures[] = {
    {IDB_STARTUP, "earlier139.png"},
    {IDB_ABOUT, "earlier140.png"},
    {IDB_ABOUT_RIGHT, "earlier144.png"},
};

// Removes the command from every drop-down of the menu.
void RemoveCommand(std::vector<plat::MenuItem>& items, int command) {
  std::erase_if(items, [command](const plat::MenuItem& item) { return !item.IsPopup() && item.id == command; });
  for (plat::MenuItem& item : items) RemoveCommand(item.items, command);
}

}  // namespace

void RegisterEarlierResources() {
  for (const PictureFile& p : kPictures) plat::Resources::RegisterBitmap(p.id, QString(p.fileName));
  if (std::optional<plat::MenuResource> menu = plat::Resources::LoadMenu(IDR_MENU_EXTENDED)) {
    RemoveCommand(menu->popups, ID_HELP_INDEX);
    plat::Resources::RegisterMenu(IDR_MENU_EXTENDED, *menu);
  }
}
