#pragma once
// The launcher's resources: its dialog template, its string table (Italian) and its banner.

constexpr int IDD_KELVAST_DIALOG = 102;
constexpr int IDR_MAINFRAME = 128;  // the window icon
constexpr int IDB_BANNER = 132;

constexpr int IDS_FOUND_KELVAST_D = 133;
constexpr int IDS_FOUND_KELVAST_T = 134;
constexpr int IDS_SEARCHING_ON = 135;
constexpr int IDS_NOTHING_FOUND = 136;
constexpr int IDS_LISTING_PORTS = 137;
constexpr int IDS_CHOOSE_PORT = 138;
constexpr int IDS_STARTING = 139;
constexpr int IDS_PROGRAM_MISSING = 140;       // %1 the program, %2 the launcher's folder
constexpr int IDS_PROGRAM_NOT_RUNNABLE = 141;  // %1 the program, %2 its file
constexpr int IDS_NO_FILE_CHANGED = 142;

constexpr int IDC_BANNER = 1000;
constexpr int IDC_STATUS = 1001;
constexpr int IDC_PORT_LIST = 1003;
constexpr int IDC_USE_SELECTED = 3;
constexpr int IDC_AUTO = 2;    // the dialog's Cancel button: Esc presses it
constexpr int IDC_CLOSE = 1;   // the dialog's OK button: Enter presses it

// Registers the tables with the platform's resources. Safe to call more than once.
void RegisterLauncherResources();
