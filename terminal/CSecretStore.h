#pragma once
// The terminal's secrets (the access words, the master password) in the user's settings store (the
// registry stand-in), one value each under one key that both builds of the terminal share. A
// secret is never stored: its value holds a salted PBKDF2-SHA256 digest,
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<digest, base64>",
// with a fresh random salt at every change, so equal secrets never look equal in the store. A
// value that is not of this form matches nothing.
#include <string>

#include "registry/RegistryStore.h"

class CSecretStore {
 public:
  // Where the digests lie.
  static constexpr const char* kStoreKey = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Access";
  static constexpr int kIterations = 120000;

  explicit CSecretStore(plat::RegistryStore store) : m_store(std::move(store)) {}

  // True when value `name` holds a digest of entry (compared exactly; an empty entry never
  // matches).
  bool Matches(const std::string& name, const std::string& entry) const;
  bool IsSet(const std::string& name) const;
  // Stores the digest of secret as value `name`. Refused: an empty secret, blanks at either end,
  // control characters, text that is not UTF-8. False with the reason in error, where the secret
  // is named by noun ("the word is empty").
  bool Set(const std::string& name, const std::string& secret, const std::string& noun, std::string* error);
  // True only when the value is known to be gone: an unreadable store looks empty, so it must be
  // readable and no longer hold the value.
  bool Clear(const std::string& name);

  // What is wrong with the store after a refused change, for the commands' messages: "the
  // settings store <path> cannot be read" (saying why when it is no regular file) or "... cannot
  // be written".
  std::string Fault() const;

 private:
  plat::RegistryStore m_store;
};
