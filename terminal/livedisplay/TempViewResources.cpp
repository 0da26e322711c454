/*
 * Builds the live display's dialog as a template in memory and puts it, with its warning texts, in
 * the resource tables under fixed ids. The items are of two kinds: ActiveX controls, which are
 * named by class id and get no text here, and plain dialog items, which carry their Italian text
 * in the template. The dialog and the warnings are registered by separate calls that share no
 * state, so either can be made without the other.
 */
#include "TempViewResources.h"

#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "TempViewIds.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

namespace {

using plat::ActiveXItem;
using plat::DialogItem;
using plat::ItemClass;
using plat::TemplateItem;

// All rectangles are in the units of the template's width and height, with a margin of 8 on each
// side: the gauge, the settings group and the exit button all end at x = 364 of 372. In a Windows
// dialog template the order of the items is also the tab order, so a new item belongs next to its
// neighbours on the screen.
void RegisterDialog() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Visualizzazione Temperature");
  t.width = 372;
  t.height = 250;

  // Reading: heading, LCD value and lamp, gauge on the right.
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_HEADING, QRect(8, 8, 178, 12), plat::WS_TABSTOP));
  // The lamp ends at 192 + 14 = 206, the right edge it shares with the LCD value and the text rows
  // below.
  t.items.push_back(ActiveXItem(CRedmark::kClsid, IDC_TV_LAMP, QRect(192, 8, 14, 14), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_VALUE, QRect(8, 24, 198, 44), plat::WS_TABSTOP));
  // Ends at y = 8 + 136 = 144, just above the settings group, which starts at 148.
  t.items.push_back(ActiveXItem(CCalorix::kClsid, IDC_TV_GAUGE, QRect(214, 8, 150, 136), plat::WS_TABSTOP));

  // What the device says about itself.
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_SENSOR_CAPTION, QRect(8, 76, 86, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_SENSOR, QRect(98, 76, 108, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_OUTPUT_CAPTION, QRect(8, 92, 86, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_OUTPUT, QRect(98, 92, 108, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_ALARM_CAPTION, QRect(8, 108, 86, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_ALARM, QRect(98, 108, 108, 12), plat::WS_TABSTOP));
  // The fourth text row, 16 below the third like the others, holds two caption and value pairs:
  // the lot from x = 8 to 94, the serial number from 98 to 206.
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_LOT_CAPTION, QRect(8, 124, 40, 12), plat::WS_TABSTOP));
  t.items.push_back(ActiveXItem(CLabelControl::kClsid, IDC_TV_LOT, QRect(50, 124, 44, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_SERIAL_CAPTION, QRect(98, 124, 56, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_TV_SERIAL, QRect(156, 124, 50, 12), plat::WS_TABSTOP));

  // Settings: captions above their fields, four columns.
  t.items.push_back(
      TemplateItem(ItemClass::GroupBox, IDC_TV_SETTINGS_GROUP, "Impostazioni", QRect(8, 148, 356, 74)));
  // Captions stand at y = 161 and 190, each field 10 below its caption. The lower edit ends at
  // 213, inside the group's bottom edge at 222.
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_TV_MAX_CAPTION, "MAX:", QRect(16, 161, 56, 9)));
  t.items.push_back(TemplateItem(ItemClass::Edit, IDC_TV_MAX, "", QRect(16, 171, 56, 13),
                                 plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_TV_MIN_CAPTION, "MIN:", QRect(16, 190, 56, 9)));
  t.items.push_back(TemplateItem(ItemClass::Edit, IDC_TV_MIN, "", QRect(16, 200, 56, 13),
                                 plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_TV_ACTION_CAPTION, "AZIONE:", QRect(82, 161, 84, 9)));
  // As in Windows templates, a drop list's height counts its opened list: 171 + 60 = 231 runs over
  // the row below without the closed field doing so.
  t.items.push_back(
      TemplateItem(ItemClass::ComboDropList, IDC_TV_ACTION, "", QRect(82, 171, 84, 60), plat::WS_TABSTOP));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_TV_TC_TYPE_CAPTION, "SENSORE", QRect(82, 190, 84, 9)));
  // Has the same style as the other drop lists, so the template alone does not hide it.
  t.items.push_back(
      TemplateItem(ItemClass::ComboDropList, IDC_TV_TC_TYPE, "", QRect(82, 200, 84, 60), plat::WS_TABSTOP));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_TV_EMERGENCY_CAPTION, "Azione in Emerg.", QRect(176, 161, 86, 9)));
  t.items.push_back(TemplateItem(ItemClass::ComboDropList, IDC_TV_EMERGENCY, "", QRect(176, 171, 86, 60),
                                 plat::WS_TABSTOP));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_TV_HOLD_CAPTION, "Ritenzione Stato", QRect(176, 190, 86, 9)));
  t.items.push_back(
      TemplateItem(ItemClass::ComboDropList, IDC_TV_HOLD, "", QRect(176, 200, 86, 60), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CCommandButton::kClsid, IDC_TV_WRITE, QRect(274, 168, 82, 20), plat::WS_TABSTOP));
  t.items.push_back(TemplateItem(ItemClass::Progress, IDC_TV_PROGRESS, "", QRect(274, 200, 82, 12)));

  t.items.push_back(
      ActiveXItem(CCommandButton::kClsid, IDC_TV_EXIT, QRect(282, 228, 82, 18), plat::WS_TABSTOP));
  plat::Resources::RegisterDialog(IDD_TEMP_VIEW, t);
}

}  // namespace

// Both languages are registered together. The other-language text has the Italian id plus 2 (131
// and 133, 132 and 134), so whoever shows a warning picks the language by id.
void RegisterTempViewWarnings() {
  using plat::Resources;
  // Adjacent literals join into one, so lines break only at \n. The text gives OK and ANNULLA a
  // meaning that the box showing it has to keep.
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
