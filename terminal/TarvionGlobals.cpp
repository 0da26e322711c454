/*
 * Defines the shared settings with the values they hold before start-up fills them.
 */
#include "TarvionGlobals.h"

std::string g_programDir;
std::string g_configFile;
std::string g_languageFile;
uint8_t g_languageIndex = 0;
uint8_t g_extendedMode = 0;
// Empty at first, so no QFont is built before the application object exists.
std::optional<QFont> g_lcdFont;
