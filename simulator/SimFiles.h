#pragma once
// Text files that set up a simulated device: one "address value" pair per line, numbers in
// decimal or with 0x in hexadecimal, '#' starts a comment.
//   Kelvast(D) memory: address = an even word number 0 to 62, value = the 14-bit word, or a
//   negative number stored as the device stores it (14000 + magnitude).
//   Kelvast(T) map: address 0 to 255, value 0 to 255.
// A control file for a running simulator holds "key value" lines: temp, ambient, and for a
// Kelvast(D) also "word N VALUE", for a Kelvast(T) "byte A VALUE".
#include <string>
#include <utility>
#include <vector>

namespace sim {

struct SimFileEntry {
  std::string key;        // "" for address/value pairs, else the first word of the line
  std::vector<double> numbers;
};

// False when the file cannot be read or a line does not parse; `error` tells which.
bool ReadSimFile(const std::string& path, std::vector<SimFileEntry>& entries, std::string& error);

}  // namespace sim
