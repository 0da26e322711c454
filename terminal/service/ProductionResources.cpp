/*
 * Builds the layouts of the production cycle's dialogs as plain data: each template gets a size
 * and a list of items, each with a control class, an id and a rectangle. A finished template is
 * handed to plat::Resources under its dialog id. RegisterProductionResources is the entry point:
 * it runs the four fixed layouts first, then makes the four progress dialogs with one shared
 * function. No state is kept here between calls, so each call builds the templates anew. Ids such
 * as IDC_PROD_MESSAGE recur in several templates, so an id names a control only together with its
 * dialog.
 */
#include "ProductionResources.h"

#include <QRect>
#include <QString>

#include "ProductionIds.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

namespace {

using plat::ButtonItem;
using plat::DialogItem;
using plat::DialogTemplate;
using plat::ItemClass;
using plat::TemplateItem;

// The progress dialogs: a framed message, a bar below it and one button.
DialogTemplate ProgressTemplate(const char* caption, const char* message, int progressId, int width, int height,
                                bool titleBar) {
  DialogTemplate t;
  t.caption = QString::fromUtf8(caption);
  t.width = width;
  t.height = height;
  t.titleBar = titleBar;
  // The frame's height is fixed: it ends at y = 52 and holds the message (11 to 31) and the bar
  // (36 to 46). With a height below 74 the button, which starts at height - 22, would run into it.
  t.items.push_back(TemplateItem(ItemClass::GroupBox, IDC_PROD_GROUP, "", QRect(4, 2, width - 8, 50)));
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_PROD_MESSAGE, message, QRect(10, 11, width - 20, 20),
                                 plat::SS_CENTER | plat::SS_SUNKEN));
  // The id comes from the caller because the KTY dialog's bar has one of its own, while the other
  // three share IDC_PROD_PROGRESS.
  t.items.push_back(TemplateItem(ItemClass::Progress, progressId, "", QRect(10, 36, width - 20, 10)));
  // Integer division rounds the centring down: width 228 gives x = 74, width 227 gives 73.
  t.items.push_back(ButtonItem(IDC_PROD_CANCEL, "Annulla", QRect((width - 80) / 2, height - 22, 80, 18)));
  return t;
}

void RegisterLotState() {
  DialogTemplate t;
  t.caption = QStringLiteral("Stato Lotto");
  t.width = 320;
  t.height = 74;
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_PROD_MESSAGE, "", QRect(7, 7, 306, 30),
                                 plat::SS_CENTER | plat::SS_SUNKEN));
  // Three buttons 96 wide and 9 apart: 7 to 103, 112 to 208 and 217 to 313, which leaves 7 of the
  // 320 on the right as on the left.
  t.items.push_back(ButtonItem(IDC_LOT_YES, "Si", QRect(7, 46, 96, 21)));
  t.items.push_back(ButtonItem(IDC_LOT_NO, "No", QRect(112, 46, 96, 21)));
  t.items.push_back(ButtonItem(IDC_LOT_SERIAL, "Modifica Sr.Nr.", QRect(217, 46, 96, 21)));
  plat::Resources::RegisterDialog(IDD_LOT_STATE, t);
}

void RegisterSerialNumber() {
  DialogTemplate t;
  t.width = 219;
  t.height = 75;
  t.titleBar = false;
  t.items.push_back(TemplateItem(ItemClass::GroupBox, IDC_PROD_GROUP, "", QRect(4, 2, 211, 69)));
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_SN_LABEL, "Serial Number:", QRect(12, 16, 100, 16)));
  t.items.push_back(TemplateItem(ItemClass::Edit, IDC_SN_EDIT, "", QRect(115, 13, 92, 20), plat::WS_TABSTOP));
  t.items.push_back(ButtonItem(IDC_SN_OK, "Ok", QRect(70, 44, 80, 20), true));
  plat::Resources::RegisterDialog(IDD_SERIAL_NUMBER, t);
}

void RegisterCycleInit() {
  DialogTemplate t;
  t.caption = QStringLiteral("Inizializza Ciclo di Taratura");
  t.width = 247;
  t.height = 118;
  t.items.push_back(TemplateItem(ItemClass::Static, IDC_INIT_LOT_LABEL, "Lotto", QRect(10, 11, 88, 16)));
  t.items.push_back(
      TemplateItem(ItemClass::Edit, IDC_INIT_LOT, "", QRect(102, 8, 135, 20), plat::WS_TABSTOP));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_INIT_KIND_LABEL, "Tipo sensore", QRect(10, 36, 88, 16)));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_INIT_KIND, "", QRect(102, 34, 135, 20), plat::SS_SUNKEN));
  t.items.push_back(
      TemplateItem(ItemClass::Static, IDC_INIT_OUTPUT_LABEL, "Tipo Uscita", QRect(10, 62, 88, 16)));
  t.items.push_back(TemplateItem(ItemClass::ComboDropList, IDC_INIT_OUTPUT_COMBO, "", QRect(102, 60, 135, 60),
                                 plat::WS_TABSTOP));
  t.items.push_back(ButtonItem(IDC_INIT_CONTINUE, "Continua", QRect(20, 90, 95, 21), true));
  t.items.push_back(ButtonItem(IDC_INIT_EXIT, "Uscita", QRect(132, 90, 95, 21)));
  plat::Resources::RegisterDialog(IDD_CYCLE_INIT, t);
}

void RegisterShowSettings() {
  struct Row {
    int label;
    const char* text;
    int value;
  };
  const Row rows[] = {
      {IDC_SHOW_MIN_LABEL, "Soglia Minima:", IDC_SHOW_MIN},
      {IDC_SHOW_MAX_LABEL, "Soglia Massima:", IDC_SHOW_MAX},
      {IDC_SHOW_ACTION_LABEL, "Azione:", IDC_SHOW_ACTION},
      {IDC_SHOW_SENSOR_LABEL, "Tipo sensore:", IDC_SHOW_SENSOR},
      {IDC_SHOW_OUTPUT_LABEL, "Tipo Uscita:", IDC_SHOW_OUTPUT},
      {IDC_SHOW_LOT_LABEL, "Lotto:", IDC_SHOW_LOT},
      {IDC_SHOW_EMERGENCY_LABEL, "Azione in emergenza:", IDC_SHOW_EMERGENCY},
  };
  DialogTemplate t;
  t.caption = QStringLiteral("Visualizzazione dati impostati");
  t.width = 245;
  t.height = 213;
  // Rows start at y = 8, 32 and so on to 152, and the last field ends at 171, above the buttons at
  // 184. An eighth row would run from 176 to 195, so adding one means moving the buttons and
  // raising the height.
  int y = 8;
  for (const Row& row : rows) {
    // The label is 16 high and its field 19; the offset of 2 brings their middles nearly level (18
    // and 17.5 in the first row).
    t.items.push_back(TemplateItem(ItemClass::Static, row.label, row.text, QRect(8, y + 2, 120, 16)));
    t.items.push_back(
        TemplateItem(ItemClass::Static, row.value, "", QRect(132, y, 105, 19), plat::SS_SUNKEN));
    y += 24;
  }
  t.items.push_back(ButtonItem(IDC_SHOW_ACCEPT, "Accetta", QRect(18, 184, 95, 21), true));
  t.items.push_back(ButtonItem(IDC_SHOW_STOP, "Interrompi", QRect(132, 184, 95, 21)));
  plat::Resources::RegisterDialog(IDD_SHOW_SETTINGS, t);
}

}  // namespace

void RegisterProductionResources() {
  RegisterLotState();
  RegisterSerialNumber();
  RegisterCycleInit();
  RegisterShowSettings();
  // Of the progress dialogs only this one has its message in the template; the others register it
  // empty, so a text there has to be set on IDC_PROD_MESSAGE at run time.
  plat::Resources::RegisterDialog(
      IDD_SEND_KTY, ProgressTemplate("Invia dati di taratura KTY", "Avanzamento dati inviati", IDC_KTY_PROGRESS, 228, 79, true));
  plat::Resources::RegisterDialog(IDD_SEND_COMMAND,
                                  ProgressTemplate("Invia comando", "", IDC_PROD_PROGRESS, 228, 79, true));
  plat::Resources::RegisterDialog(IDD_REPORT,
                                  ProgressTemplate("Crea Report Taratura", "", IDC_PROD_PROGRESS, 228, 79, true));
  plat::Resources::RegisterDialog(IDD_READ_EEPROM, ProgressTemplate("", "", IDC_PROD_PROGRESS, 227, 78, false));
}
