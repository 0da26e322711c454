#include "CMasterPassword.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <cstring>
#include <istream>
#include <ostream>

#include "CAccessWords.h"

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
constexpr const char* kSetCommand = "--set-master-password";
constexpr const char* kClearCommand = "--clear-master-password";

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

bool CMasterPassword::Matches(const std::string& entry) const {
  if (entry.empty()) return false;
  const std::optional<std::string> stored = m_store.GetString(CAccessWords::kStoreKey, kValueName);
  if (!stored) return false;
  const QList<QByteArray> parts = QByteArray::fromStdString(*stored).split('$');
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > 10000000) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2]);
  const QByteArray digest = QByteArray::fromBase64(parts[3]);
  if (salt.isEmpty() || digest.size() != kDigestBytes) return false;
  return SameBytes(CAccessWords::Digest(entry, salt, iterations), digest);
}

bool CMasterPassword::IsSet() const { return m_store.GetString(CAccessWords::kStoreKey, kValueName).has_value(); }

bool CMasterPassword::Set(const std::string& password, std::string* error) {
  auto refuse = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (password.empty()) return refuse("the password is empty");
  if (password.front() == ' ' || password.back() == ' ' || password.front() == '\t' || password.back() == '\t')
    return refuse("the password begins or ends with a blank");
  for (unsigned char c : password)
    if (c < 0x20 || c == 0x7F) return refuse("the password holds a control character");
  if (QString::fromUtf8(password).toUtf8() != QByteArray::fromStdString(password))
    return refuse("the password is not valid UTF-8 text");
  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray digest = CAccessWords::Digest(password, salt, CAccessWords::kIterations);
  const std::string value = std::string(kScheme) + "$" + std::to_string(CAccessWords::kIterations) + "$" +
                            salt.toBase64().toStdString() + "$" + digest.toBase64().toStdString();
  if (!m_store.SetString(CAccessWords::kStoreKey, kValueName, value)) {
    if (error) *error = CAccessWords::StoreFault(m_store);
    return false;
  }
  return true;
}

bool CMasterPassword::Clear() {
  m_store.DeleteValue(CAccessWords::kStoreKey, kValueName);
  // An unreadable store looks empty: gone only when the store can be read and no longer holds it.
  return m_store.IsReadable() && !IsSet();
}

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
      err << "Tarvion: the master password could not be cleared: " << CAccessWords::StoreFault(m_store) << "\n";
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
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  if (!Set(password, &error)) {
    err << "Tarvion: master password not set: " << error << "\n";
    return 1;
  }
  out << "Master password set.\n";
  return 0;
}
