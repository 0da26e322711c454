/*
 * Fills the platform's resource tables with the launcher's texts, banner and dialog layout, each
 * under its id. The ids tie the pieces together: the picture item carries the number IDB_BANNER as
 * text, and the banner image is registered under that same number.
 */
#include "LauncherResources.h"

#include <QString>

#include "LauncherArtwork.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

using plat::TemplateItem;

void RegisterLauncherResources() {
  using plat::ItemClass;
  using plat::Resources;

  Resources::RegisterString(IDS_FOUND_KELVAST_D, "Kelvast(D) su");
  Resources::RegisterString(IDS_FOUND_KELVAST_T, "Kelvast(T) su");
  Resources::RegisterString(IDS_SEARCHING_ON, "Ricerca su");
  Resources::RegisterString(IDS_NOTHING_FOUND, "Nessun Dispositivo KELVAST trovato");
  Resources::RegisterString(IDS_LISTING_PORTS, "Ricerca COM disponibili...");
  Resources::RegisterString(IDS_CHOOSE_PORT, "Selezionare la COM oppure ricerca Automatica");
  Resources::RegisterString(IDS_STARTING, "Avvio in corso...");
  // %1 is the program in both messages, but %2 is the folder here and the file in the next one, so
  // the arguments have to be chosen to fit the message.
  Resources::RegisterString(IDS_PROGRAM_MISSING,
                            "Impossibile avviare %1: il programma non si trova nella cartella %2.\n"
                            "Copiare %1 in quella cartella, poi ripetere la ricerca.");
  Resources::RegisterString(IDS_PROGRAM_NOT_RUNNABLE,
                            "Impossibile avviare %1: il file %2 non \u00e8 un programma eseguibile.\n"
                            "Reinstallare %1 in quella cartella, poi ripetere la ricerca.");
  Resources::RegisterString(IDS_NO_FILE_CHANGED, "Nessun file \u00e8 stato modificato.");

  // Drawing the banner's text needs fonts, so a QGuiApplication must exist before this call.
  Resources::RegisterBitmap(IDB_BANNER, DrawLauncherBanner());

  plat::DialogTemplate t;
  t.caption = "Kelvast";
  t.width = 308;
  t.height = 140;
  t.fontFace = "MS Shell Dlg";
  t.fontPoints = 8;
  t.titleBar = false;
  // The upper row fits the width of 308: button 3 to 89, list 98 to 209, button 218 to 304. The
  // list's height of 215 includes its dropped-down part, which is why it exceeds the dialog's 140.
  t.items = {
      TemplateItem(ItemClass::Picture, IDC_BANNER, QString::number(IDB_BANNER), {0, 0, 308, 98}),
      TemplateItem(ItemClass::PushButton, IDC_USE_SELECTED, "Usa COM selezionata", {3, 100, 86, 16},
                   plat::WS_TABSTOP),
      TemplateItem(ItemClass::ComboDropList, IDC_PORT_LIST, "", {98, 99, 111, 215},
                   plat::WS_VSCROLL | plat::WS_TABSTOP),
      TemplateItem(ItemClass::PushButton, IDC_AUTO, "Auto", {218, 99, 86, 16}, plat::WS_TABSTOP),
      TemplateItem(ItemClass::Static, IDC_STATUS, "Statico", {5, 118, 201, 16}),
      TemplateItem(ItemClass::PushButton, IDC_CLOSE, "Chiudi", {218, 118, 86, 16},
                   plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP),
  };
  Resources::RegisterDialog(IDD_KELVAST_DIALOG, t);
}
