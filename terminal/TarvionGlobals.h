#pragma once
// The terminal's program-wide settings, set at start-up and read by every dialog. The link objects
// (g_serialLink, g_deviceLink) and the library link's port and line speed (g_comPort, g_baudRate)
// live with the device link; the value coding (g_valueCodec) and the gain multiplier
// (g_gainMultiplier, read from ZYL.INI at start-up) with the protocol.
#include <QFont>
#include <cstdint>
#include <optional>
#include <string>

// Current directory at start: the folder of ZYL.INI, the language files and setup.pcx.
extern std::string g_programDir;
// Full path of ZYL.INI in g_programDir.
extern std::string g_configFile;
// Full path of the language file in use; empty when the configured language names no file.
extern std::string g_languageFile;
// 0 ITA, 1 ING, 2 FRA, 3 TED, 4 SPA.
extern uint8_t g_languageIndex;
// 1 when the program was started with an access word.
extern uint8_t g_extendedMode;
// The LCD font (face "LcdD", height 24), made by the start-up dialog; released when the program
// ends (before the application object goes).
extern std::optional<QFont> g_lcdFont;
