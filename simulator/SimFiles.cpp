/*
 * Reads a text file line by line into entries for setting up a simulated device. Words that parse
 * whole as numbers are collected in order, and a leading word that does not becomes the entry's
 * key.
 */
#include "simulator/SimFiles.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

bool ReadSimFile(const std::string& path, std::vector<SimFileEntry>& entries, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string word;
    SimFileEntry entry;
    bool first = true;
    while (words >> word) {
      const char* text = word.c_str();
      char* end = nullptr;
      double v;
      // Only the 0x form is read in base 16; a leading zero stays decimal, so 010 is 10.
      if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
        v = double(std::strtol(text, &end, 16));
      else
        v = std::strtod(text, &end);
      if (end == text || *end != '\0') {
        if (first && std::isalpha(static_cast<unsigned char>(word[0]))) {
          entry.key = word;
          first = false;
          continue;
        }
        // Entries of the lines before this one stay in `entries`.
        error = path + ":" + std::to_string(number) + ": not a number: " + word;
        return false;
      }
      entry.numbers.push_back(v);
      first = false;
    }
    if (!entry.key.empty() || !entry.numbers.empty()) entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace sim
