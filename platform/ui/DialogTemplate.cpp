/*
 * Fills DialogItem values for templates; the text, button and ActiveX forms build on the plain
 * one, so what they leave unset keeps the struct's defaults.
 */
#include "DialogTemplate.h"

#include "UiTypes.h"

namespace plat {

DialogItem TemplateItem(ItemClass kind, int id, const QRect& rect, uint32_t style) {
  DialogItem item;
  item.kind = kind;
  item.id = id;
  item.rect = rect;
  item.style = style;
  return item;
}

DialogItem TemplateItem(ItemClass kind, int id, const QString& text, const QRect& rect, uint32_t style) {
  DialogItem item = TemplateItem(kind, id, rect, style);
  item.text = text;
  return item;
}

DialogItem ButtonItem(int id, const QString& text, const QRect& rect, bool isDefault) {
  return TemplateItem(ItemClass::PushButton, id, text, rect,
                      WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : 0u));
}

DialogItem ActiveXItem(const char* clsid, int id, const QRect& rect, uint32_t style) {
  DialogItem item = TemplateItem(ItemClass::ActiveX, id, rect, style);
  // Copied into the item's own string, so the caller's buffer need not outlive the call; clsid
  // must not be null.
  item.clsid = clsid;
  return item;
}

}  // namespace plat
