/*
 * Records the port a device was found on and starts the matching program. The four tables share
 * one index, the device kind, and their entry 0 is a placeholder for no device. The configuration
 * file has to be rewritten before LaunchProgram if the program is to find the new port as it
 * starts.
 */
#include "LaunchHandover.h"

#include <vector>

#include "fs/FileSystem.h"
#include "fs/FileUpdateLock.h"
#include "process/ProcessStart.h"

const char* const KindIniFile[3] = {"none", "ZYLS.INI", "ZYL.INI"};
const char* const KindSection[3] = {"", "[CONFIGURAZIONE]", "[CONFIGURAZIONE]"};
const char* const KindKey[3] = {"", "porta_com=", "porta_com="};
const std::string KindProgram[3] = {"", std::string("KelvastT") + kProgramSuffix,
                                    std::string("Tarvion") + kProgramSuffix};

std::string GetExeFolder() {
  std::string folder = plat::ProgramFolder();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string ReadLastCom(const std::string& path) {
  const std::string file = plat::ResolvePath(path);
  std::string data;
  if (!plat::ReadWholeFile(file, data)) {
    if (plat::FileExists(file)) return std::string();  // there, but unreadable: leave it be
    return plat::WriteFileAtomic(file, "COM1") ? std::string("COM1") : std::string();
  }
  const std::vector<std::string> lines = plat::SplitTextLines(data);
  return lines.empty() ? std::string() : lines.front();
}

void WriteLastCom(const std::string& path, const std::string& portName) {
  std::string name;
  for (char c : portName) {
    if (c != ':') name += c;
  }
  plat::WriteFileAtomic(plat::ResolvePath(path), name);
}

bool UpdateIniPort(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& portName) {
  // Taken before the read and held until the function returns, so the read and the write form one
  // step.
  plat::FileUpdateLock lock(path);  // a running program may be changing the same file
  const std::string file = plat::ResolvePath(path);
  std::string data;
  if (!plat::ReadWholeFile(file, data)) return false;

  std::string text;
  bool inSection = false;
  for (const std::string& line : plat::SplitTextLines(data)) {
    if (inSection && line.compare(0, key.size(), key) == 0) {
      text += key + portName;
    } else {
      text += line;
    }
    text += "\r\n";
    // Set after the key test, so the first section line is copied unchanged, and not cleared at a
    // later section. With port COM12, porta_com=COM3 becomes porta_com=COM12 below the section
    // line but stays as it is above it.
    if (line == section) inSection = true;
  }
  // A file with lines but no matching key is still written back and counts as success.
  if (text.empty()) return false;
  return plat::WriteFileAtomic(file, text);
}

int CheckProgram(const std::string& path) { return plat::CheckStartable(plat::ResolvePath(path)); }

int LaunchProgram(const std::string& path) {
  const std::string program = plat::ResolvePath(path);
  return plat::StartProcess(program, {}, plat::DirName(program));
}
