// update-kept-files: brings the language files and ZYL.INI of a program folder up to the ones this
// release ships (KeptFileUpdate), creating those that are missing. The build runs it for build/bin,
// the install for the installed folder.
//   update-kept-files <program folder> <shipped file>...
// A file of the folder that cannot be read or written is named and left as it is; that does not
// fail the run. Exit code 0 then too; 1 on a bad command line; 2 when a shipped file cannot be
// read, no row of KeptValues names it, or the folder cannot be made (nothing is changed then).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "KeptFileUpdate.h"
#include "KeptValues.h"
#include "fs/FileSystem.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: update-kept-files <program folder> <shipped file>...\n");
    return 1;
  }
  const std::string folder = argv[1];
  std::vector<std::pair<std::string, std::string>> shipped;  // name, bytes
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    const std::string name = plat::BaseName(path);
    std::string bytes;
    if (!plat::ReadWholeFile(path, bytes)) {
      std::fprintf(stderr, "update-kept-files: the shipped file %s cannot be read (%s)\n", path.c_str(),
                   std::strerror(errno));
      return 2;
    }
    if (!KeptValues::Knows(name)) {
      std::fprintf(stderr,
                   "update-kept-files: no row of the kept-values table (KeptValues) names %s, so its values "
                   "the folder keeps are not known; add its rows\n",
                   name.c_str());
      return 2;
    }
    shipped.emplace_back(name, std::move(bytes));
  }
  if (!plat::CreateDirectories(folder)) {
    std::fprintf(stderr, "update-kept-files: the program folder %s cannot be made (%s)\n", folder.c_str(),
                 std::strerror(errno));
    return 2;
  }
  for (const auto& [name, bytes] : shipped) {
    const KeptFileUpdate::Result result = KeptFileUpdate::Run(folder, name, bytes);
    const std::string line = KeptFileUpdate::Describe(result);
    if (line.empty()) continue;
    const bool failed = result.outcome == KeptFileUpdate::Outcome::NotRead ||
                        result.outcome == KeptFileUpdate::Outcome::NotWritten;
    std::fprintf(failed ? stderr : stdout, "update-kept-files: %s\n", line.c_str());
  }
  return 0;
}
