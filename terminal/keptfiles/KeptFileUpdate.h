#pragma once
// Brings a file the program folder keeps across releases (a language file, ZYL.INI) up to the
// file a release ships, keeping what the folder has made its own:
//  - a key the kept file lacks is added with the shipped value (a new text, a new setting);
//  - a text (a key of no row of KeptValues) takes the shipped value where it reads otherwise;
//  - a value the folder keeps (KeptValues) stays as it is, and so does every key, section,
//    comment and line the shipped file does not have;
//  - every line that does not change keeps its bytes and line end.
// The file is changed through the file layer as every writer of the folder changes it: under the
// folder's lock, replaced whole and atomically, and only when its bytes would change. A missing
// (or empty) file becomes the shipped file as it is.
#include <string>
#include <string_view>

namespace plat {
class IniDocument;
}

class KeptFileUpdate {
 public:
  struct Changes {
    int added = 0;     // keys the kept file lacked
    int replaced = 0;  // texts that read otherwise
  };
  enum class Outcome { Unchanged, Created, Updated, NotRead, NotWritten };
  struct Result {
    Outcome outcome = Outcome::Unchanged;
    std::string path;  // the file as the folder names it
    Changes changes;
    int error = 0;  // errno of a file that could not be read or written
  };

  // Edits kept, the lines of a kept file named fileName, to hold what shipped brings.
  static Changes Merge(plat::IniDocument& kept, const plat::IniDocument& shipped, std::string_view fileName);

  // Brings the file of folder whose name matches shippedName without regard to case up to
  // shippedBytes. A file that cannot be read or written is left as it is (NotRead, NotWritten).
  static Result Run(const std::string& folder, const std::string& shippedName, const std::string& shippedBytes);

  // One line for the build's or the install's output; empty for an unchanged file.
  static std::string Describe(const Result& result);
};
