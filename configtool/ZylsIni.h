#pragma once
// ZylS.ini, the configuration program's three-line file in the current directory:
//   [CONFIGURAZIONE]
//   lingua=1|2|3            1 Italian, 2 English, 3 German
//   porta_com=COMn          the serial port, n in decimal
// It is read as the first three sequential-input items, comparing nothing of the layout; it is
// always written whole, atomically, each line ended by CR LF.
#include <array>
#include <string>

class ZylsIni {
 public:
  using Items = std::array<std::string, 3>;

  // The file's path: "ZylS.ini" in the current directory, matched without regard to case.
  static std::string Path();
  static bool Exists();
  // Something is there under the name that is no regular file (a FIFO, a folder, a device): it is
  // neither read nor replaced.
  static bool IsNoRegularFile();
  // The first three items (missing ones empty). False when the file cannot be opened.
  static bool ReadItems(Items& items);
  // The items hold plain text: valid UTF-8 without control characters but tabs. A file saved in
  // another format (UTF-16, a word processor's) or a damaged one fails, and names nothing.
  static bool IsText(const Items& items);
  // The language of item 2: its 8th character "1", "2" or "3" gives 1 to 3, anything else 0.
  static int Language(const std::string& item2);
  // The port of item 3: the number from its 14th character on (after "porta_com=COM"): blanks
  // skipped, an optional minus, every digit up to the first other character (so COM123 is port
  // 123, never 12); no digit, or more digits than a port number has, gives 0.
  static int PortNumber(const std::string& item3);
  // True when item 3 goes on after "porta_com=COM": it names a port, usable or not.
  static bool NamesPort(const std::string& item3) { return item3.size() > 13; }
  // The port as item 3 names it, for messages: what follows "porta_com=".
  static std::string PortName(const std::string& item3);
  // The canonical port line, "porta_com=COM" and the number.
  static std::string PortLine(int port);
  // Replaces the file with "[CONFIGURAZIONE]", "lingua=<language>" and portLine.
  static bool Write(int language, const std::string& portLine);
};
