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

}  // namespace plat
