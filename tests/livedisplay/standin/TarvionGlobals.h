#pragma once
// Stand-in for the terminal's program-wide settings while they are not in the tree.
#include <cstdint>
#include <string>

extern std::string g_programDir;
extern std::string g_configFile;
extern std::string g_languageFile;
extern uint8_t g_languageIndex;
extern int g_baudRate;
extern int g_comPort;
extern uint8_t g_extendedMode;
