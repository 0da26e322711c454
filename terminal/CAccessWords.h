#pragma once
// The two access words of the program. Started with a command line equal to one of them, the
// terminal opens its extended menu. The words are settings of the user's store (the registry
// stand-in), kept only as salted digests (CSecretStore): the store never holds a word, and no word
// is built in. Until a word is set, no command line is an access word.
//
// The program's own command sets or clears them:
//   Tarvion --set-access-word 1|2      reads the word from standard input (one line)
//   Tarvion --clear-access-word 1|2
#include <iosfwd>
#include <string>

#include "CSecretStore.h"
#include "registry/RegistryStore.h"

class CAccessWords {
 public:
  static constexpr int kCount = 2;

  CAccessWords() : CAccessWords(plat::RegistryStore()) {}  // the user's store
  explicit CAccessWords(plat::RegistryStore store) : m_secrets(std::move(store)) {}

  // True when commandLine equals one of the set words exactly (a trailing blank counts as a
  // character). An empty command line never matches.
  bool Matches(const std::string& commandLine) const;
  bool IsSet(int which) const;
  // Stores word number which (1 or 2). Refused: an empty word, blanks at either end, control
  // characters, a word that is not UTF-8. False with the reason in error.
  bool Set(int which, const std::string& word, std::string* error = nullptr);
  bool Clear(int which);

  static std::string ValueName(int which);

  // The command line is one of the program's access-word commands.
  static bool IsCommand(int argc, char** argv);
  // Runs it; the exit code of the program (0 done, 1 refused or failed, 2 bad command line).
  // prompt: ask for the word on err first (standard input is a terminal).
  int RunCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                 bool prompt = false);

 private:
  CSecretStore m_secrets;
};
