#include "CAccessWords.h"

#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>
#include <cstring>
#include <istream>
#include <ostream>

#include "fs/FileSystem.h"

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr const char* kSetCommand = "--set-access-word";
constexpr const char* kClearCommand = "--clear-access-word";

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;  // looks at every byte, whatever differs first
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// 1 or 2 from "1" or "2", else 0.
int WordNumber(const char* text) {
  if (std::strcmp(text, "1") == 0) return 1;
  if (std::strcmp(text, "2") == 0) return 2;
  return 0;
}

}  // namespace

std::string CAccessWords::StoreFault(const plat::RegistryStore& store) {
  const std::string what = "the settings store " + store.path();
  if (plat::FileExists(store.path()) && !plat::IsRegularFile(store.path()))
    return what + " cannot be read: it is not a regular file (remove it, or put the store back in its place)";
  return what + (store.IsReadable() ? " cannot be written" : " cannot be read");
}

std::string CAccessWords::ValueName(int which) { return "Word" + std::to_string(which); }

QByteArray CAccessWords::Digest(const std::string& word, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                            QByteArray::fromStdString(word), salt, iterations,
                                            kDigestBytes);
}

bool CAccessWords::MatchesStored(const std::string& commandLine, const std::string& stored) const {
  const QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2]);
  const QByteArray digest = QByteArray::fromBase64(parts[3]);
  if (salt.isEmpty() || digest.size() != kDigestBytes) return false;
  return SameBytes(Digest(commandLine, salt, iterations), digest);
}

bool CAccessWords::Matches(const std::string& commandLine) const {
  if (commandLine.empty()) return false;
  bool match = false;
  for (int which = 1; which <= kCount; ++which) {
    const std::optional<std::string> stored = m_store.GetString(kStoreKey, ValueName(which));
    if (stored && MatchesStored(commandLine, *stored)) match = true;
  }
  return match;
}

bool CAccessWords::IsSet(int which) const {
  return m_store.GetString(kStoreKey, ValueName(which)).has_value();
}

bool CAccessWords::Set(int which, const std::string& word, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (which < 1 || which > kCount) return refuse("the word number must be 1 or 2");
  if (word.empty()) return refuse("the word is empty");
  if (word.front() == ' ' || word.back() == ' ' || word.front() == '\t' || word.back() == '\t')
    return refuse("the word begins or ends with a blank");
  for (unsigned char c : word) {
    if (c < 0x20 || c == 0x7F) return refuse("the word holds a control character");
  }
  if (QString::fromUtf8(word).toUtf8() != QByteArray::fromStdString(word))
    return refuse("the word is not valid UTF-8 text");

  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray digest = Digest(word, salt, kIterations);
  const std::string value = std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
                            salt.toBase64().toStdString() + "$" + digest.toBase64().toStdString();
  if (!m_store.SetString(kStoreKey, ValueName(which), value)) {
    if (error) *error = StoreFault(m_store);
    return false;
  }
  return true;
}

bool CAccessWords::Clear(int which) {
  if (which < 1 || which > kCount) return false;
  m_store.DeleteValue(kStoreKey, ValueName(which));
  // An unreadable store looks empty: the word is gone only when the store can be read and
  // no longer holds it.
  return m_store.IsReadable() && !IsSet(which);
}

bool CAccessWords::IsCommand(int argc, char** argv) {
  return argc >= 2 && (std::strcmp(argv[1], kSetCommand) == 0 || std::strcmp(argv[1], kClearCommand) == 0);
}

int CAccessWords::RunCommand(int argc, char** argv, std::istream& in, std::ostream& out,
                             std::ostream& err, bool prompt) {
  const int which = argc == 3 ? WordNumber(argv[2]) : 0;
  if (!IsCommand(argc, argv) || which == 0) {
    err << "usage: Tarvion --set-access-word 1|2   (the word is read from standard input)\n"
           "       Tarvion --clear-access-word 1|2\n";
    return 2;
  }
  if (std::strcmp(argv[1], kClearCommand) == 0) {
    if (!Clear(which)) {
      err << "Tarvion: access word " << which << " could not be cleared: " << StoreFault(m_store) << "\n";
      return 1;
    }
    out << "Access word " << which << " cleared.\n";
    return 0;
  }
  std::string word;
  if (prompt) err << "Access word " << which << ": " << std::flush;
  if (!std::getline(in, word)) {
    err << "Tarvion: no access word on standard input\n";
    return 1;
  }
  if (!word.empty() && word.back() == '\r') word.pop_back();
  std::string error;
  if (!Set(which, word, &error)) {
    err << "Tarvion: access word " << which << " not set: " << error << "\n";
    return 1;
  }
  out << "Access word " << which << " set.\n";
  return 0;
}
