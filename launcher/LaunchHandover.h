#pragma once
// Handing a found port over to the program that serves the device: the device kinds and their
// tables, the last-port file, the rewrite of the program's configuration file and the start.
//
// All files lie in the launcher's own folder (the program folder). Names there match without
// regard to case, so ZYLS.INI finds ZylS.ini. Files are rewritten whole and atomically; every line
// written ends in CR LF.
#include <cstdint>
#include <string>

enum DeviceKind : uint8_t {
  DEVICE_NONE = 0,
  DEVICE_KELVAST_T = 1,
  DEVICE_KELVAST_D = 2,
};

// Executables carry no suffix on this system; the program table adds this one to every name.
inline constexpr char kProgramSuffix[] = "";

extern const char* const KindIniFile[3];
extern const char* const KindSection[3];
extern const char* const KindKey[3];
extern const std::string KindProgram[3];

// The launcher's folder, ending in '/'.
std::string GetExeFolder();

// The first line of the last-port file. A missing file is created holding "COM1" (no line end)
// and "COM1" is the answer; when it cannot be created either, the answer is empty.
std::string ReadLastCom(const std::string& path);
// Writes portName without any ':' and without line end.
void WriteLastCom(const std::string& path, const std::string& portName);

// In every line after the exact line `section`, a line beginning exactly with `key` becomes key +
// portName. Every other line is kept; each line is written back with CR LF. A file that cannot be
// read is neither written nor created; an empty file stays untouched. Returns true when the file
// was written.
bool UpdateIniPort(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& portName);

// Whether the program at path can be started, nothing started: 0, or ENOENT when it is not there,
// EACCES or ENOEXEC when what is there cannot be run (plat::CheckStartable).
int CheckProgram(const std::string& path);

// Starts the program without arguments and without waiting, with its own folder as working
// directory (the folder whose configuration files the launcher has just rewritten). 0 when it
// started, else the errno of the failure.
int LaunchProgram(const std::string& path);
