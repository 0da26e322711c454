/*
 * Keeps one password in a secret store under a single value name, compares entries with it, and
 * runs the two commands that set or clear it. RunCommand reads the password from the given input
 * and returns 0 when done, 1 on a failure and 2 for a bad command line.
 */
#include "CMasterPassword.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace {

constexpr const char* kSetCommand = "--set-master-password";
constexpr const char* kClearCommand = "--clear-master-password";

}  // namespace

bool CMasterPassword::Matches(const std::string& entry) const { return m_secrets.Matches(kValueName, entry); }

bool CMasterPassword::IsSet() const { return m_secrets.IsSet(kValueName); }

bool CMasterPassword::Set(const std::string& password, std::string* error) {
  return m_secrets.Set(kValueName, password, "password", error);
}

bool CMasterPassword::Clear() { return m_secrets.Clear(kValueName); }

// Looks at argv[1] only, so a command with surplus arguments is still recognised and gets the
// usage text from RunCommand, which wants exactly two.
bool CMasterPassword::IsCommand(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], kSetCommand) == 0 || std::strcmp(argv[1], kClearCommand) == 0);
}

int CMasterPassword::RunCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err,
                                bool prompt) {
  if (!IsCommand(argc, argv) || argc != 2) {
    err << "usage: Tarvion --set-master-password   (the password is read from standard input)\n"
           "       Tarvion --clear-master-password\n";
    return 2;
  }
  if (std::strcmp(argv[1], kClearCommand) == 0) {
    if (!Clear()) {
      err << "Tarvion: the master password could not be cleared: " << m_secrets.Fault() << "\n";
      return 1;
    }
    out << "Master password cleared.\n";
    return 0;
  }
  if (prompt) err << "Master password: " << std::flush;
  std::string password;
  if (!std::getline(in, password)) {
    err << "Tarvion: no password on standard input\n";
    return 1;
  }
  // Input with CRLF line ends leaves a carriage return after getline, which would otherwise count
  // as the password's last character.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  // An empty line passes getline, so it is up to Set to accept or refuse it and give the reason.
  if (!Set(password, &error)) {
    err << "Tarvion: master password not set: " << error << "\n";
    return 1;
  }
  out << "Master password set.\n";
  return 0;
}
