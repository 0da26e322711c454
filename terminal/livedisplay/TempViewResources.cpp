#include "TempViewResources.h"

#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "TempViewIds.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

namespace {

using plat::DialogItem;
using plat::ItemClass;

DialogItem Item(ItemClass kind, int id, const char* text, int x, int y, int w, int h, uint32_t style = 0) {
  DialogItem item;
  item.kind = kind;
  item.id = id;
  item.text = QString::fromUtf8(text);
  item.rect = QRect(x, y, w, h);
  item.style = style;
  return item;
}

DialogItem Control(const char* clsid, int id, int x, int y, int w, int h) {
  DialogItem item = Item(ItemClass::ActiveX, id, "", x, y, w, h, plat::WS_TABSTOP);
  item.clsid = clsid;
  return item;
}

DialogItem Label(int id, int x, int y, int w, int h) {
  return Control(CLabelControl::kClsid, id, x, y, w, h);
}

void RegisterDialog() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Visualizzazione Temperature");
  t.width = 372;
  t.height = 250;

  // Reading: heading, LCD value and lamp, gauge on the right.
  t.items.push_back(Label(IDC_TV_HEADING, 8, 8, 178, 12));
  t.items.push_back(Control(CRedmark::kClsid, IDC_TV_LAMP, 192, 8, 14, 14));
  t.items.push_back(Label(IDC_TV_VALUE, 8, 24, 198, 44));
  t.items.push_back(Control(CCalorix::kClsid, IDC_TV_GAUGE, 214, 8, 150, 136));

  // What the device says about itself.
  t.items.push_back(Label(IDC_TV_SENSOR_CAPTION, 8, 76, 86, 12));
  t.items.push_back(Label(IDC_TV_SENSOR, 98, 76, 108, 12));
  t.items.push_back(Label(IDC_TV_OUTPUT_CAPTION, 8, 92, 86, 12));
  t.items.push_back(Label(IDC_TV_OUTPUT, 98, 92, 108, 12));
  t.items.push_back(Label(IDC_TV_ALARM_CAPTION, 8, 108, 86, 12));
  t.items.push_back(Label(IDC_TV_ALARM, 98, 108, 108, 12));
  t.items.push_back(Label(IDC_TV_LOT_CAPTION, 8, 124, 40, 12));
  t.items.push_back(Label(IDC_TV_LOT, 50, 124, 44, 12));
  t.items.push_back(Label(IDC_TV_SERIAL_CAPTION, 98, 124, 56, 12));
  t.items.push_back(Label(IDC_TV_SERIAL, 156, 124, 50, 12));

  // Settings: captions above their fields, four columns.
  t.items.push_back(Item(ItemClass::GroupBox, IDC_TV_SETTINGS_GROUP, "Impostazioni", 8, 148, 356, 74));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_MAX_CAPTION, "MAX:", 16, 161, 56, 9));
  t.items.push_back(
      Item(ItemClass::Edit, IDC_TV_MAX, "", 16, 171, 56, 13, plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_MIN_CAPTION, "MIN:", 16, 190, 56, 9));
  t.items.push_back(
      Item(ItemClass::Edit, IDC_TV_MIN, "", 16, 200, 56, 13, plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_ACTION_CAPTION, "AZIONE:", 82, 161, 84, 9));
  t.items.push_back(Item(ItemClass::ComboDropList, IDC_TV_ACTION, "", 82, 171, 84, 60, plat::WS_TABSTOP));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_TC_TYPE_CAPTION, "SENSORE", 82, 190, 84, 9));
  t.items.push_back(Item(ItemClass::ComboDropList, IDC_TV_TC_TYPE, "", 82, 200, 84, 60, plat::WS_TABSTOP));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_EMERGENCY_CAPTION, "Azione in Emerg.", 176, 161, 86, 9));
  t.items.push_back(Item(ItemClass::ComboDropList, IDC_TV_EMERGENCY, "", 176, 171, 86, 60, plat::WS_TABSTOP));
  t.items.push_back(Item(ItemClass::Static, IDC_TV_HOLD_CAPTION, "Ritenzione Stato", 176, 190, 86, 9));
  t.items.push_back(Item(ItemClass::ComboDropList, IDC_TV_HOLD, "", 176, 200, 86, 60, plat::WS_TABSTOP));
  t.items.push_back(Control(CCommandButton::kClsid, IDC_TV_WRITE, 274, 168, 82, 20));
  t.items.push_back(Item(ItemClass::Progress, IDC_TV_PROGRESS, "", 274, 200, 82, 12));

  t.items.push_back(Control(CCommandButton::kClsid, IDC_TV_EXIT, 282, 228, 82, 18));
  plat::Resources::RegisterDialog(IDD_TEMP_VIEW, t);
}

}  // namespace

void RegisterTempViewWarnings() {
  using plat::Resources;
  Resources::RegisterString(IDS_CONNECT_WARNING_ITA,
                            QString::fromUtf8("ATTENZIONE: Il collegamento con il dispositivo\n"
                                              "può impiegare un tempo compreso tra 10 e 30 secondi\n"
                                              "Premere OK per visualizzare ancora questo messaggio oppure "
                                              "ANNULLA per non visualizzarlo in futuro."));
  Resources::RegisterString(
      IDS_CONNECT_WARNING_OTHER,
      QString::fromUtf8("ATTENTION:The device comunication can take a time from 10 to 30 "
                        "seconds !\n Click OK if you want show next this message or click "
                        "ANNULLA if you\n don't want show never this message."));
  Resources::RegisterString(
      IDS_LIMITS_WARNING_ITA,
      QString::fromUtf8("ATTENZIONE: Il valore minimo non può eccedere il valore massimo."));
  Resources::RegisterString(IDS_LIMITS_WARNING_OTHER,
                            QString::fromUtf8("ATTENTION:The MIN value have to be higher than MAX value !!"));
}

void RegisterTempViewResources() { RegisterDialog(); }
