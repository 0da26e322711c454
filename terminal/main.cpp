// Tarvion, the terminal program for Kelvast(D).
//   Tarvion [access word]
//   Tarvion --set-access-word 1|2      (the word is read from standard input)
//   Tarvion --clear-access-word 1|2
//   Tarvion --set-master-password      (the password is read from standard input)
//   Tarvion --clear-master-password
// A build without a master password refuses the last two and stores nothing.
#include <QApplication>
#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "CAccessWords.h"
#include "CMasterPassword.h"
#include "CTarvionApp.h"
#include "MasterPasswordCheck.h"
#include "ui/NumericLocale.h"

int main(int argc, char** argv) {
  if (CAccessWords::IsCommand(argc, argv)) {
    return CAccessWords().RunCommand(argc, argv, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1);
  }
  if (CMasterPassword::IsCommand(argc, argv)) {
    if (!HasMasterPassword()) {
      std::cerr << std::filesystem::path(argv[0]).filename().string()
                << ": this build has no master password; only the password of ZYL.INI opens the offset setting\n";
      return 2;
    }
    return CMasterPassword().RunCommand(argc, argv, std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) == 1);
  }

  // The command line as typed, before the toolkit takes its own options out of it.
  theApp.SetCommandLine(CTarvionApp::JoinCommandLine(argc, argv));
  QApplication application(argc, argv);
  plat::UseCNumericLocale();
  return theApp.Run(application);
}
