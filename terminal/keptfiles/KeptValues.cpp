/*
 * Decides which keys belong to the folder and must survive a release. Each table row joins a file
 * pattern, a section and a range of key numbers, and IsKept needs one row that fits in all three.
 * Knows looks at the file name alone. The table is constant, so the calls depend on no order.
 */
#include "KeptValues.h"

#include <array>

#include "profile/IniDocument.h"

namespace {

constexpr const char* kLanguageFiles = "Tarvion.*";

// A null section stands for every section, and a first of -1 for every key, with last then unused.
// Other ranges include both ends.
constexpr std::array kTable{
    // Tarvion's configuration: every key is a setting of the folder.
    KeptValueRange{"ZYL.INI", "CONFIGURAZIONE", -1, 0,
                   "lingua: the language dialog; porta_com: the launcher's port search; the others: the technician"},
    KeptValueRange{"ZYL.INI", nullptr, -1, 0,
                   "the technician's settings (baud rate, gain factor, offset password, calibration defaults)"},
    // The production cycle's presets and the lot state, one set in each language file.
    KeptValueRange{kLanguageFiles, "INIT_CICLO_TARATURA", 100, 104,
                   "preset of resistive boards: the technician; s103 (output type): the cycle start"},
    KeptValueRange{kLanguageFiles, "INIT_CICLO_TARATURA", 200, 204,
                   "preset of thermocouple boards: the technician; s203 (output type): the cycle start"},
    KeptValueRange{kLanguageFiles, "INIT_CICLO_TARATURA", 300, 303,
                   "lot state: lot, last serial number, sensor type (the cycle start, the production cycle, the "
                   "serial-number dialog) and the numbers awaiting their report record (the production cycle)"},
    KeptValueRange{kLanguageFiles, "TARATURA_CALIBRAZIONE", -1, 0,
                   "calibration temperatures of the production steps: the technician"},
    KeptValueRange{kLanguageFiles, "TARATURA_VIS_TEMP", -1, 0,
                   "thresholds and action the production check writes: the technician"},
    KeptValueRange{kLanguageFiles, "TARATURA_TC", 23, 23,
                   "reference temperature of the guided thermocouple calibration: the technician"},
};

// A closing ".*" is the one wildcard and needs at least one character in its place: "tarvion.ita"
// matches "Tarvion.*", while "Tarvion." and "Tarvion" do not. Other patterns must equal the name,
// ignoring case.
bool NameMatches(const char* pattern, std::string_view fileName) {
  const std::string_view p(pattern);
  if (p.ends_with(".*")) {
    const std::string_view stem = p.substr(0, p.size() - 1);  // "Tarvion."
    return fileName.size() > stem.size() && plat::IniDocument::EqualsNoCase(fileName.substr(0, stem.size()), stem);
  }
  return plat::IniDocument::EqualsNoCase(fileName, p);
}

// The number n of a key s<n> or S<n> (decimal, no sign, no leading zero), else -1: the key the
// programs read as "s100" is that text, so "s0100" is another key.
long KeyNumber(std::string_view key) {
  // Ten characters leave at most nine digits, so n stays within 999999999 and cannot overflow a
  // 32-bit long. "s0" passes the zero test below and gives 0.
  if (key.size() < 2 || key.size() > 10 || (key[0] != 's' && key[0] != 'S')) return -1;
  if (key[1] == '0' && key.size() > 2) return -1;
  long n = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// In a numbered row a key such as "lotto" gives -1, which lies below first and fails. With 100 to
// 104, s104 matches and s105 does not.
bool KeyMatches(const KeptValueRange& row, std::string_view key) {
  if (row.first < 0) return true;
  const long n = KeyNumber(key);
  return n >= row.first && n <= row.last;
}

}  // namespace

std::span<const KeptValueRange> KeptValues::Table() { return kTable; }

bool KeptValues::Knows(std::string_view fileName) {
  for (const KeptValueRange& row : kTable) {
    if (NameMatches(row.file, fileName)) return true;
  }
  return false;
}

bool KeptValues::IsKept(std::string_view fileName, std::string_view section, std::string_view key) {
  // Blanks around the section and key are dropped before comparing; the file name is taken as
  // given.
  section = plat::IniDocument::Trim(section);
  key = plat::IniDocument::Trim(key);
  // A row that does not fit passes on to the next, because one section can have several rows: s301
  // of INIT_CICLO_TARATURA misses 100 to 104 and 200 to 204, then matches 300 to 303.
  for (const KeptValueRange& row : kTable) {
    if (!NameMatches(row.file, fileName)) continue;
    if (row.section && !plat::IniDocument::EqualsNoCase(section, row.section)) continue;
    if (KeyMatches(row, key)) return true;
  }
  return false;
}
