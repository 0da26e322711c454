#pragma once
// The terminal's resource and command ids: menus, toolbars, dialogs, bitmaps, strings, commands
// and the controls of the dialogs built here.

// Menu, toolbar and accelerator resources. 130: ordinary start; 129: started with an access word;
// 128: the full service menu (built and bound, never loaded at start-up).
constexpr int IDR_MENU_SERVICE = 128;
constexpr int IDR_MENU_EXTENDED = 129;
constexpr int IDR_MENU_ORDINARY = 130;

// Strings.
constexpr int IDS_FRAME_TITLE_128 = 128;
constexpr int IDS_FRAME_TITLE_129 = 129;
constexpr int IDS_FRAME_TITLE_130 = 130;
constexpr int IDS_APP_TITLE = 57344;  // "Tarvion"

// Pictures (one table for icons and bitmaps). A toolbar's button strip has the id 1000 + the
// toolbar's id.
constexpr int IDI_MAINFRAME = 128;
constexpr int IDB_TOOLBAR_SERVICE = 1128;
constexpr int IDB_TOOLBAR_EXTENDED = 1129;
constexpr int IDB_TOOLBAR_ORDINARY = 1130;
constexpr int IDB_STARTUP = 139;
constexpr int IDB_ABOUT = 140;

// Dialogs.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_STARTUP = 130;
constexpr int IDD_LANGUAGE = 133;

// Commands (exit, toolbar and status bar are the frame's own: plat::ID_APP_EXIT and the others).
constexpr int ID_TEMP_DISPLAY = 32771;
constexpr int ID_COM1 = 32780;
constexpr int ID_COM2 = 32781;
constexpr int ID_COM3 = 32782;
constexpr int ID_COM4 = 32783;
constexpr int ID_CALIBRATION = 32784;
constexpr int ID_SETTINGS = 32785;
constexpr int ID_CALIBRATE_SENSOR = 32786;
constexpr int ID_EEPROM_DISPLAY = 32794;
constexpr int ID_PRODUCTION_CYCLE = 32795;
constexpr int ID_CHANGE_LANGUAGE = 32796;
constexpr int ID_OFFSET = 32797;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_HELP_INDEX = 57670;

// Child window ids of the frame.
constexpr int AFX_IDW_PANE_FIRST = 0xE900;
constexpr int AFX_IDW_TOOLBAR = 0xE800;
constexpr int AFX_IDW_STATUS_BAR = 0xE801;

// Start-up dialog.
constexpr int IDC_STARTUP_PICTURE = 1036;
constexpr int IDC_STARTUP_LABEL = 1037;
constexpr int TIMER_STARTUP = 10;
