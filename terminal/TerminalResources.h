#pragma once
// The terminal's resource tables: menus 128 to 130, their toolbars, the string table, the pictures
// it names by id and the dialog templates of the dialogs built here. Registered once at start-up
// (again is harmless).
void RegisterTerminalResources();
