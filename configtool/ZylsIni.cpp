#include "ZylsIni.h"

#include <cerrno>
#include <vector>

#include "forms/SequentialInput.h"
#include "fs/FileSystem.h"

std::string ZylsIni::Path() {
  // No assignment of a literal to the empty text: GCC 12 at -O2 and above misreads it as an
  // overlapping copy.
  const std::string dir = plat::CurrentDirectory();
  return plat::ResolveFileName(dir.empty() ? std::string(".") : dir, "ZylS.ini");
}

bool ZylsIni::Exists() { return plat::FileExists(Path()); }

bool ZylsIni::IsNoRegularFile() {
  plat::FileStamp stamp;
  return !plat::StampOf(Path(), stamp) && (errno == EINVAL || errno == EISDIR);
}

bool ZylsIni::ReadItems(Items& items) {
  items = {};
  plat::SequentialInput in;
  if (!in.Open(Path())) return false;
  for (auto& item : items)
    if (!in.ReadItem(item)) break;
  return true;
}

int ZylsIni::Language(const std::string& item2) {
  if (item2.size() < 8) return 0;
  const char c = item2[7];
  return c >= '1' && c <= '3' ? c - '0' : 0;
}

int ZylsIni::PortNumber(const std::string& item3) {
  if (item3.size() < 14) return 0;
  const std::string part = item3.substr(13, 2);
  size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || part[i] == '\t')) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
  int value = 0;
  while (i < part.size() && part[i] >= '0' && part[i] <= '9') value = value * 10 + (part[i++] - '0');
  return negative ? -value : value;
}

std::string ZylsIni::PortLine(int port) { return "porta_com=COM" + std::to_string(port); }

bool ZylsIni::Write(int language, const std::string& portLine) {
  const std::vector<std::string> lines = {"[CONFIGURAZIONE]", "lingua=" + std::to_string(language),
                                          portLine};
  return plat::WriteTextLines(Path(), lines);
}
