#pragma once
// The values of the shipped files in a program folder that belong to the folder, not to the
// release: what the programs write into these files (the lot state, the port, the language) and
// what the technician sets in them (production presets, settings). When a release brings a
// folder's files up to the ones it ships, these values stay as the folder has them; every other
// key of a language file is a text and comes from the release.
//
// The table is the one list of them. A program that starts writing another key of these files,
// or a release that ships another such file, adds its row here.
#include <span>
#include <string_view>

// One row: the keys of a section of a file whose values the folder keeps.
struct KeptValueRange {
  const char* file;     // the file's name; "Tarvion.*" stands for the five language files
  const char* section;  // nullptr: every section of the file
  int first, last;      // the keys s<first> to s<last> (s or S, no leading zeros); first < 0: every key
  const char* keptFor;  // who writes or sets these values
};

class KeptValues {
 public:
  static std::span<const KeptValueRange> Table();

  // Whether some row names the file (a name without its folder, matched without regard to case).
  static bool Knows(std::string_view fileName);
  // Whether the folder keeps the value of section/key in the file of that name. Names match
  // without regard to case, as the programs read them.
  static bool IsKept(std::string_view fileName, std::string_view section, std::string_view key);
};
