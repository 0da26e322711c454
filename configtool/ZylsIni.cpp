/*
 * Locates, reads and rewrites the three-line settings file and takes the language and port out of
 * its raw items. The path is worked out anew for each file operation, so it follows the current
 * directory of that moment. ReadItems supplies the strings; Language, PortNumber and PortName then
 * cut them at fixed character positions without checking the text before those positions.
 */
#include "ZylsIni.h"

#include <QString>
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
  // errno is looked at only after StampOf has failed; with any other error code the answer is
  // false.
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

bool ZylsIni::IsText(const Items& items) {
  for (const std::string& item : items) {
    const QByteArray bytes = QByteArray::fromStdString(item);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) return false;  // not UTF-8: the reading replaced a sequence
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      if ((u < 0x20 && u != '\t') || (u >= 0x7F && u <= 0x9F)) return false;
    }
  }
  return true;
}

int ZylsIni::Language(const std::string& item2) {
  // "lingua=" takes 7 characters, so index 7 is the digit: "lingua=2" gives 2, and so does
  // "lingua=23", as nothing after it is read.
  if (item2.size() < 8) return 0;
  const char c = item2[7];
  return c >= '1' && c <= '3' ? c - '0' : 0;
}

int ZylsIni::PortNumber(const std::string& item3) {
  constexpr int kMaxDigits = 6;  // COM999999 at most, as the port map reads port names
  // "porta_com=COM" is 13 characters long. A shorter item passes over the loops below and ends as
  // 0; "porta_com=COM -4x" gives -4.
  size_t i = 13;
  while (i < item3.size() && (item3[i] == ' ' || item3[i] == '\t')) ++i;
  bool negative = false;
  if (i < item3.size() && (item3[i] == '-' || item3[i] == '+')) negative = item3[i++] == '-';
  int value = 0;
  int digits = 0;
  for (; i < item3.size() && item3[i] >= '0' && item3[i] <= '9'; ++i) {
    // Checked before the multiplication, so value stays below 1000000 and cannot overflow. Leading
    // zeros count as digits too: COM0000001 has seven and gives 0.
    if (++digits > kMaxDigits) return 0;
    value = value * 10 + (item3[i] - '0');
  }
  return negative ? -value : value;
}

std::string ZylsIni::PortName(const std::string& item3) {
  return item3.size() > 10 ? item3.substr(10) : item3;
}

std::string ZylsIni::PortLine(int port) { return "porta_com=COM" + std::to_string(port); }

bool ZylsIni::Write(int language, const std::string& portLine) {
  const std::vector<std::string> lines = {"[CONFIGURAZIONE]", "lingua=" + std::to_string(language),
                                          portLine};
  return plat::WriteTextLines(Path(), lines);
}
