#pragma once
// The master password of the offset command: a setting of the user's store beside the access
// words, kept only as a salted digest in the same form (CSecretStore). No password is built in;
// until one is set, only the password of ZYL.INI (CONFIGURAZIONE/OFFSET_GEN) opens the offset
// dialog.
//
//   Tarvion --set-master-password      reads the password from standard input (one line)
//   Tarvion --clear-master-password
#include <iosfwd>
#include <string>

#include "CSecretStore.h"
#include "registry/RegistryStore.h"

class CMasterPassword {
 public:
  static constexpr const char* kValueName = "MasterPassword";

  CMasterPassword() : CMasterPassword(plat::RegistryStore()) {}  // the user's store
  explicit CMasterPassword(plat::RegistryStore store) : m_secrets(std::move(store)) {}

  // True when a password is set and entry equals it exactly (case counts).
  bool Matches(const std::string& entry) const;
  bool IsSet() const;
  // Refused as an access word is (empty, blanks at either end, control characters, not UTF-8).
  bool Set(const std::string& password, std::string* error = nullptr);
  bool Clear();

  static bool IsCommand(int argc, char** argv);
  // 0 done, 1 refused or failed, 2 bad command line.
  int RunCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                 bool prompt = false);

 private:
  CSecretStore m_secrets;
};
