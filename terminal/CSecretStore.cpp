/*
 * Turns secrets into salted digests and checks entries against them, one text value per name in
 * the settings store. Set validates the secret, draws a salt and joins four fields with '$';
 * Matches splits them and repeats the derivation through the same Digest. The iteration count is
 * read back from the value, so values written under another kIterations still match while it lies
 * within the accepted range.
 */
#include "CSecretStore.h"

#include <QByteArray>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QString>
#include <optional>

#include "fs/FileSystem.h"

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;
// Bounds the count taken from the store, and with it the time one check can take.
constexpr int kMostIterations = 10000000;

bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;  // looks at every byte, whatever differs first
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QByteArray Digest(const std::string& secret, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(secret), salt,
                                            iterations, kDigestBytes);
}

}  // namespace

bool CSecretStore::Matches(const std::string& name, const std::string& entry) const {
  if (entry.empty()) return false;
  const std::optional<std::string> stored = m_store.GetString(kStoreKey, name);
  if (!stored) return false;
  const QList<QByteArray> parts = QByteArray::fromStdString(*stored).split('$');
  // Base64 has no '$', so a well-formed value always splits into exactly four parts.
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  bool ok = false;
  const int iterations = parts[1].toInt(&ok);
  if (!ok || iterations < 1 || iterations > kMostIterations) return false;
  const QByteArray salt = QByteArray::fromBase64(parts[2]);
  const QByteArray digest = QByteArray::fromBase64(parts[3]);
  // fromBase64 skips bad characters instead of failing, so the length shows the damage: 32 bytes
  // take 44 characters, and a digest cut to 40 gives 30 bytes and is refused.
  if (salt.isEmpty() || digest.size() != kDigestBytes) return false;
  return SameBytes(Digest(entry, salt, iterations), digest);
}

// Tells only that a value is present: a malformed one counts as set although Matches refuses it.
bool CSecretStore::IsSet(const std::string& name) const {
  return m_store.GetString(kStoreKey, name).has_value();
}

bool CSecretStore::Set(const std::string& name, const std::string& secret, const std::string& noun,
                       std::string* error) {
  auto refuse = [&](const char* what) {
    if (error) *error = "the " + noun + " " + what;
    return false;
  };
  if (secret.empty()) return refuse("is empty");
  if (secret.front() == ' ' || secret.back() == ' ' || secret.front() == '\t' || secret.back() == '\t')
    return refuse("begins or ends with a blank");
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and pass for
  // control characters.
  for (unsigned char c : secret) {
    if (c < 0x20 || c == 0x7F) return refuse("holds a control character");
  }
  // Invalid bytes decode to U+FFFD, so the round trip changes them: a lone 0xFF comes back as EF
  // BF BD.
  if (QString::fromUtf8(secret).toUtf8() != QByteArray::fromStdString(secret))
    return refuse("is not valid UTF-8 text");

  QByteArray salt(kSaltBytes, '\0');
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  const QByteArray digest = Digest(secret, salt, kIterations);
  const std::string value = std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
                            salt.toBase64().toStdString() + "$" + digest.toBase64().toStdString();
  if (!m_store.SetString(kStoreKey, name, value)) {
    if (error) *error = Fault();
    return false;
  }
  return true;
}

bool CSecretStore::Clear(const std::string& name) {
  m_store.DeleteValue(kStoreKey, name);
  return m_store.IsReadable() && !IsSet(name);
}

std::string CSecretStore::Fault() const {
  const std::string what = "the settings store " + m_store.path();
  if (plat::FileExists(m_store.path()) && !plat::IsRegularFile(m_store.path()))
    return what + " cannot be read: it is not a regular file (remove it, or put the store back in its place)";
  return what + (m_store.IsReadable() ? " cannot be written" : " cannot be read");
}
