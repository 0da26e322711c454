#pragma once
// The two access words of the program. Started with a command line equal to one of them, the
// terminal opens its extended menu. The words are settings of the user's store (the registry
// stand-in), kept only as salted PBKDF2-SHA256 digests: the store never holds a word, and no word
// is built in. Until a word is set, no command line is an access word.
//
// Stored value: "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>".
//
// The program's own command sets or clears them:
//   Tarvion --set-access-word 1|2      reads the word from standard input (one line)
//   Tarvion --clear-access-word 1|2
#include <QByteArray>
#include <iosfwd>
#include <string>

#include "registry/RegistryStore.h"

class CAccessWords {
 public:
  static constexpr int kCount = 2;
  static constexpr int kIterations = 120000;
  // Where the digests lie: shared by both builds of the terminal.
  static constexpr const char* kStoreKey = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Access";

  CAccessWords() = default;  // the user's store
  explicit CAccessWords(plat::RegistryStore store) : m_store(std::move(store)) {}

  // True when commandLine equals one of the set words exactly (a trailing blank counts as a
  // character). An empty command line never matches.
  bool Matches(const std::string& commandLine) const;
  bool IsSet(int which) const;
  // Stores word number which (1 or 2). Refused: an empty word, blanks at either end, control
  // characters, a word that is not UTF-8. False with the reason in error.
  bool Set(int which, const std::string& word, std::string* error = nullptr);
  bool Clear(int which);

  static QByteArray Digest(const std::string& word, const QByteArray& salt, int iterations);
  // What is wrong with a store that refused a change, for the commands' messages: "the settings
  // store <path> cannot be read" (saying why when it is no regular file) or "... cannot be
  // written".
  static std::string StoreFault(const plat::RegistryStore& store);
  static std::string ValueName(int which);

  // The command line is one of the program's access-word commands.
  static bool IsCommand(int argc, char** argv);
  // Runs it; the exit code of the program (0 done, 1 refused or failed, 2 bad command line).
  // prompt: ask for the word on err first (standard input is a terminal).
  int RunCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                 bool prompt = false);

 private:
  bool MatchesStored(const std::string& commandLine, const std::string& stored) const;

  plat::RegistryStore m_store;
};
