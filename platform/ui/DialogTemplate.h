#pragma once
// A dialog template: caption, size and font, and its items with positions in dialog units.
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

enum class ItemClass {
  Static,        // text
  Edit,
  PushButton,
  CheckBox,
  RadioButton,
  GroupBox,
  ComboDropList,  // list only
  ComboDropDown,  // editable
  ListBox,
  Progress,
  Picture,  // text: the bitmap id in decimal
  ActiveX,  // created through the component model by clsid
};

struct DialogItem {
  ItemClass kind = ItemClass::Static;
  int id = -1;  // -1: a static nobody addresses
  QString text;
  QRect rect;  // dialog units; for combo boxes the height includes the dropped list
  uint32_t style = 0;
  bool visible = true;
  std::string clsid;              // ActiveX only, "{...}"
  std::vector<uint8_t> initData;  // ActiveX only: the init record bytes
};

struct DialogTemplate {
  QString caption;
  int width = 0;  // dialog units
  int height = 0;
  QString fontFace = "MS Sans Serif";
  int fontPoints = 8;
  bool titleBar = true;
  std::vector<DialogItem> items;
};

// The items of a template, as a dialog's resources write them: `rect` in dialog units, `style` the
// window style bits (UiTypes.h), `text` what a text item, button or picture shows.
DialogItem TemplateItem(ItemClass kind, int id, const QRect& rect, uint32_t style = 0);
DialogItem TemplateItem(ItemClass kind, int id, const QString& text, const QRect& rect, uint32_t style = 0);
// A push button that takes the tab key; with isDefault the dialog's default button (Enter).
DialogItem ButtonItem(int id, const QString& text, const QRect& rect, bool isDefault = false);
// A control the component model makes by `clsid` ("{...}"): a Forms label or button, a lamp.
DialogItem ActiveXItem(const char* clsid, int id, const QRect& rect, uint32_t style = 0);

}  // namespace plat
