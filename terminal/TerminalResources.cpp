/*
 * Fills the resource tables with the terminal's strings, menus, toolbars, pictures and start-up
 * dialog, then calls the registration functions of the settings, production and calibration parts.
 * Each kind has its own register function, which is why one number can serve several kinds: 130 is
 * a menu, a toolbar, a frame title and the start-up dialog. The three menu variants are put
 * together from shared helper functions, so a change in a helper shows in all the menus that use
 * it. Captions and prompts are fixed here and do not come from the language files.
 */
#include "TerminalResources.h"

#include "CalibrationResources.h"
#include "ProductionResources.h"
#include "ResourceIds.h"
#include "SettingsMemoryResources.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

using plat::MenuItem;

namespace {

// Pictures from the program folder (names matched without regard to case), as the artwork puts
// them there.
struct PictureFile {
  int id;
  const char* fileName;
};
// The flag frames are registered through the same RegisterBitmap, so a new picture id must stay
// clear of theirs: 139 and 140 lie in a gap that the French table leaves between 138 and 141.
constexpr PictureFile kPictures[] = {
    {IDI_MAINFRAME, "icon128.png"},
    {IDB_TOOLBAR_SERVICE, "toolbar128.png"},
    {IDB_TOOLBAR_EXTENDED, "toolbar129.png"},
    {IDB_TOOLBAR_ORDINARY, "toolbar130.png"},
    {IDB_STARTUP, "bitmap139.png"},
    {IDB_ABOUT, "bitmap140.png"},
};

// Shared by all three menus: a command added here is offered in the ordinary one too.
MenuItem FileMenu() {
  return MenuItem::Popup("&File", {
      MenuItem::Command("Temperatures Display", ID_TEMP_DISPLAY),
      MenuItem::Command("OffSet", ID_OFFSET),
      MenuItem::Popup("Communication Port", {
          MenuItem::Command("COM 1", ID_COM1),
          MenuItem::Command("COM 2", ID_COM2),
          MenuItem::Command("COM 3", ID_COM3),
          MenuItem::Command("COM 4", ID_COM4),
      }),
      MenuItem::Sep(),
      MenuItem::Command("&Quit", plat::ID_APP_EXIT),
  });
}

// The title is a parameter because the service menu marks an access key ("&Lingua") and the other
// two do not.
MenuItem LanguageMenu(const char* title) {
  return MenuItem::Popup(title, {MenuItem::Command("Cambia Lingua", ID_CHANGE_LANGUAGE)});
}

// Both items start out checked, which fits a frame that opens with its toolbar and status bar
// showing.
MenuItem ViewMenu() {
  return MenuItem::Popup("&View", {
      MenuItem::Command("Tool &Bar", plat::ID_VIEW_TOOLBAR, MenuItem::Checked),
      MenuItem::Command("&Status Bar", plat::ID_VIEW_STATUS_BAR, MenuItem::Checked),
  });
}

MenuItem AboutItem() { return MenuItem::Command("&About Tarvion...", ID_APP_ABOUT); }

// Each variant is registered under the id that RegisterToolbars uses again for the matching
// toolbar. The ordinary menu has no calibration commands at all.
void RegisterMenus() {
  plat::MenuResource ordinary;
  ordinary.popups = {FileMenu(), LanguageMenu("Lingua"), ViewMenu(), MenuItem::Popup("&?", {AboutItem()})};
  plat::Resources::RegisterMenu(IDR_MENU_ORDINARY, ordinary);

  // Adds to the ordinary menu a Calibration popup with a single command, and Help beside About.
  plat::MenuResource extended;
  extended.popups = {
      FileMenu(),
      MenuItem::Popup("Calibration", {MenuItem::Command("Calibrazione", ID_CALIBRATION)}),
      LanguageMenu("Lingua"),
      ViewMenu(),
      MenuItem::Popup("&?", {AboutItem(), MenuItem::Command("&Help", ID_HELP_INDEX)}),
  };
  plat::Resources::RegisterMenu(IDR_MENU_EXTENDED, extended);

  // Calibration has three commands here and Production is added, while the last popup holds About
  // alone, without the Help of the extended menu.
  plat::MenuResource service;
  service.popups = {
      FileMenu(),
      MenuItem::Popup("Calibration", {
          MenuItem::Command("Calibrazione", ID_CALIBRATION),
          MenuItem::Command("Impostazioni", ID_SETTINGS),
          MenuItem::Command("Display EEPROM", ID_EEPROM_DISPLAY),
      }),
      MenuItem::Popup("Production", {
          MenuItem::Command("Taratura", ID_CALIBRATE_SENSOR),
          MenuItem::Command("Ciclo di Taratura", ID_PRODUCTION_CYCLE),
      }),
      LanguageMenu("&Lingua"),
      ViewMenu(),
      MenuItem::Popup("&?", {AboutItem()}),
  };
  plat::Resources::RegisterMenu(IDR_MENU_SERVICE, service);
}

// The zeros stand between groups of buttons and name no command. The order of the commands has to
// match the pictures in the strip named by bitmapId, so a new button needs a change in both.
void RegisterToolbars() {
  plat::ToolbarResource ordinary;
  ordinary.bitmapId = IDB_TOOLBAR_ORDINARY;
  ordinary.commands = {ID_TEMP_DISPLAY, 0, ID_APP_ABOUT};
  plat::Resources::RegisterToolbar(IDR_MENU_ORDINARY, ordinary);

  plat::ToolbarResource extended;
  extended.bitmapId = IDB_TOOLBAR_EXTENDED;
  extended.commands = {ID_TEMP_DISPLAY, 0, ID_CALIBRATION, 0, ID_APP_ABOUT};
  plat::Resources::RegisterToolbar(IDR_MENU_EXTENDED, extended);

  plat::ToolbarResource service;
  service.bitmapId = IDB_TOOLBAR_SERVICE;
  // Only part of the service menu has buttons: the EEPROM display and the production cycle are
  // reached through the menu.
  service.commands = {ID_TEMP_DISPLAY, 0, ID_CALIBRATION, ID_SETTINGS, 0, ID_CALIBRATE_SENSOR, 0, ID_APP_ABOUT};
  plat::Resources::RegisterToolbar(IDR_MENU_SERVICE, service);
}

void RegisterStrings() {
  using plat::Resources;
  Resources::RegisterString(IDS_APP_TITLE, "Tarvion");
  // One title for each menu id, 128 to 130, all with the same text.
  Resources::RegisterString(IDS_FRAME_TITLE_128, "Tarvion");
  Resources::RegisterString(IDS_FRAME_TITLE_129, "Tarvion");
  Resources::RegisterString(IDS_FRAME_TITLE_130, "Tarvion");
  // Command prompts: the status-bar text, then after a line feed the tooltip.
  Resources::RegisterString(ID_TEMP_DISPLAY, "Visualizza la temperatura del dispositivo\nVisualizza temperature");
  // The prompt is stored under the command's own id, so the id alone leads to both parts: here
  // "Imposta l'offset del display" for the status bar and "Offset" for the tooltip.
  Resources::RegisterString(ID_OFFSET, "Imposta l'offset del display\nOffset");
  Resources::RegisterString(ID_COM1, "Usa la porta COM1\nCOM1");
  Resources::RegisterString(ID_COM2, "Usa la porta COM2\nCOM2");
  Resources::RegisterString(ID_COM3, "Usa la porta COM3\nCOM3");
  Resources::RegisterString(ID_COM4, "Usa la porta COM4\nCOM4");
  Resources::RegisterString(ID_CALIBRATION, "Calibra il dispositivo\nCalibrazione");
  Resources::RegisterString(ID_SETTINGS, "Scrive le impostazioni del dispositivo\nImpostazioni");
  Resources::RegisterString(ID_EEPROM_DISPLAY, "Visualizza la memoria del dispositivo\nDisplay EEPROM");
  Resources::RegisterString(ID_CALIBRATE_SENSOR, "Taratura del sensore\nTaratura");
  Resources::RegisterString(ID_PRODUCTION_CYCLE, "Ciclo di taratura di produzione\nCiclo di taratura");
  Resources::RegisterString(ID_CHANGE_LANGUAGE, "Cambia la lingua del programma\nCambia lingua");
  Resources::RegisterString(ID_APP_ABOUT,
                            "Visualizza le informazioni sul programma, il numero di versione e il copyright\nInformazioni su");
  Resources::RegisterString(plat::ID_APP_EXIT, "Esce dall'applicazione\nEsci");
  Resources::RegisterString(plat::ID_VIEW_TOOLBAR, "Mostra o nasconde la barra degli strumenti\nBarra strumenti");
  Resources::RegisterString(plat::ID_VIEW_STATUS_BAR, "Mostra o nasconde la barra di stato\nBarra di stato");
}

// The template holds the picture alone. It fills the full width of 362 and the upper 101 of the
// 127 units of height, which leaves a strip of 26 below it for the label.
void RegisterStartupDialog() {
  plat::DialogTemplate t;
  t.titleBar = false;
  t.width = 362;
  t.height = 127;
  plat::DialogItem picture;
  picture.kind = plat::ItemClass::Picture;
  picture.id = IDC_STARTUP_PICTURE;
  // A picture item names its bitmap by the id written as decimal text, here "139"; the bitmap of
  // that id comes from kPictures.
  picture.text = QString::number(IDB_STARTUP);
  picture.rect = QRect(0, 0, 362, 101);
  t.items.push_back(picture);
  // Label 1037 is made when the dialog opens (CStartupDlg).
  plat::Resources::RegisterDialog(IDD_STARTUP, t);
}

}  // namespace

void RegisterTerminalResources() {
  RegisterStrings();
  RegisterMenus();
  RegisterToolbars();
  // The QString selects the registration by file name; the flags pass a drawn QImage to the same
  // function.
  for (const PictureFile& p : kPictures) plat::Resources::RegisterBitmap(p.id, QString(p.fileName));
  RegisterStartupDialog();
  RegisterSettingsMemoryResources();
  RegisterProductionResources();
  RegisterCalibrationResources();
}
