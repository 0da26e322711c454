/*
 * Keeps two words in a secret store, compares a command line with them, and runs the commands that
 * set or clear them. IsCommand recognises such a command by argv[1] alone; RunCommand then checks
 * the whole line, reads the word and reports on the streams it is given.
 */
#include "CAccessWords.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace {

constexpr const char* kSetCommand = "--set-access-word";
constexpr const char* kClearCommand = "--clear-access-word";

// 1 or 2 from "1" or "2", else 0.
int WordNumber(const char* text) {
  if (std::strcmp(text, "1") == 0) return 1;
  if (std::strcmp(text, "2") == 0) return 2;
  return 0;
}

}  // namespace

// Gives "Word1" for 1. The number is not checked here, so Set and Clear check it first. Changing
// this name would leave words stored earlier out of reach.
std::string CAccessWords::ValueName(int which) { return "Word" + std::to_string(which); }

bool CAccessWords::Matches(const std::string& commandLine) const {
  if (commandLine.empty()) return false;
  bool match = false;  // both words are looked at, whichever matches
  for (int which = 1; which <= kCount; ++which) {
    if (m_secrets.Matches(ValueName(which), commandLine)) match = true;
  }
  return match;
}

bool CAccessWords::IsSet(int which) const { return m_secrets.IsSet(ValueName(which)); }

bool CAccessWords::Set(int which, const std::string& word, std::string* error) {
  if (which < 1 || which > kCount) {
    if (error) *error = "the word number must be 1 or 2";
    return false;
  }
  return m_secrets.Set(ValueName(which), word, "word", error);
}

bool CAccessWords::Clear(int which) {
  if (which < 1 || which > kCount) return false;
  return m_secrets.Clear(ValueName(which));
}

bool CAccessWords::IsCommand(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], kSetCommand) == 0 || std::strcmp(argv[1], kClearCommand) == 0);
}

int CAccessWords::RunCommand(int argc, char** argv, std::istream& in, std::ostream& out,
                             std::ostream& err, bool prompt) {
  // Zero stands for both a wrong argument count and a number other than 1 or 2, so
  // "--set-access-word 3" ends in the usage text and exit code 2.
  const int which = argc == 3 ? WordNumber(argv[2]) : 0;
  if (!IsCommand(argc, argv) || which == 0) {
    err << "usage: Tarvion --set-access-word 1|2   (the word is read from standard input)\n"
           "       Tarvion --clear-access-word 1|2\n";
    return 2;
  }
  if (std::strcmp(argv[1], kClearCommand) == 0) {
    if (!Clear(which)) {
      err << "Tarvion: access word " << which << " could not be cleared: " << m_secrets.Fault() << "\n";
      return 1;
    }
    out << "Access word " << which << " cleared.\n";
    return 0;
  }
  std::string word;
  // The prompt goes to err, which keeps out for the result, and is flushed because getline waits
  // next.
  if (prompt) err << "Access word " << which << ": " << std::flush;
  if (!std::getline(in, word)) {
    err << "Tarvion: no access word on standard input\n";
    return 1;
  }
  // getline removes the line feed only: input "abc\r\n" arrives as "abc\r", and the carriage
  // return would otherwise go to Set as part of the word.
  if (!word.empty() && word.back() == '\r') word.pop_back();
  std::string error;
  if (!Set(which, word, &error)) {
    err << "Tarvion: access word " << which << " not set: " << error << "\n";
    return 1;
  }
  out << "Access word " << which << " set.\n";
  return 0;
}
