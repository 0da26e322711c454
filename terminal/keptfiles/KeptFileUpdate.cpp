/*
 * Compares a shipped INI file with the folder's copy key by key and writes back just what the
 * release brings. Run hands UpdatePrivateProfile a callback that either takes the shipped document
 * whole or edits the kept one through Merge, and the callback's return value asks for the write.
 * Merge leaves differing values alone where KeptValues claims them. Describe turns the outcome and
 * errno into a line of text.
 */
#include "KeptFileUpdate.h"

#include <cerrno>
#include <cstring>

#include "KeptValues.h"
#include "fs/FileSystem.h"
#include "profile/IniDocument.h"
#include "profile/IniLine.h"
#include "profile/PrivateProfile.h"

// The loops walk the shipped entries, so a key found only in the kept file is never visited. A
// change is counted when Set reports success.
KeptFileUpdate::Changes KeptFileUpdate::Merge(plat::IniDocument& kept, const plat::IniDocument& shipped,
                                              std::string_view fileName) {
  Changes changes;
  for (const std::string& section : shipped.SectionNames()) {
    for (const auto& [key, value] : shipped.RawEntries(section)) {
      // The raw value keeps its quotes, but the comparison below removes them on both sides:
      // "Lotto" in quotes and a bare Lotto are equal, and the kept line stays.
      const std::optional<std::string> have = kept.RawValue(section, key);
      if (!have) {
        if (kept.Set(section, key, value)) ++changes.added;
      } else if (!KeptValues::IsKept(fileName, section, key) &&
                 plat::IniLine::Unquote(*have) != plat::IniLine::Unquote(value)) {
        if (kept.Set(section, key, value)) ++changes.replaced;
      }
    }
  }
  return changes;
}

KeptFileUpdate::Result KeptFileUpdate::Run(const std::string& folder, const std::string& shippedName,
                                           const std::string& shippedBytes) {
  Result result;
  result.path = plat::ResolveFileName(folder, shippedName);
  const plat::IniDocument shipped(shippedBytes);
  // Set once the callback runs, which later tells a file that could not be read from one that
  // could not be written.
  bool read = false;
  const bool done = plat::UpdatePrivateProfile(result.path, [&](plat::IniDocument& doc) {
    read = true;
    const std::string before = doc.Serialize();
    // Copying the whole document also brings the shipped comments, which a merge by keys would
    // lose. If both sides are empty, the merge finds nothing and the outcome stays Unchanged.
    if (before.empty() && !shippedBytes.empty()) {
      doc = shipped;
      result.outcome = Outcome::Created;
      return true;
    }
    result.changes = Merge(doc, shipped, shippedName);
    if (doc.Serialize() == before) return false;
    result.outcome = Outcome::Updated;
    return true;
  });
  // A failed write replaces the Created or Updated that the callback had already noted.
  if (!done) {
    result.error = errno;
    result.outcome = read ? Outcome::NotWritten : Outcome::NotRead;
  }
  return result;
}

std::string KeptFileUpdate::Describe(const Result& r) {
  const std::string reason = r.error ? std::string(" (") + std::strerror(r.error) + ")" : std::string();
  switch (r.outcome) {
    case Outcome::Unchanged:
      return {};
    case Outcome::Created:
      return r.path + ": the shipped file put in place";
    case Outcome::Updated:
      return r.path + ": brought up to the shipped file (" + std::to_string(r.changes.added) + " keys added, " +
             std::to_string(r.changes.replaced) +
             " texts replaced); the values the folder keeps (lot state, presets, settings) stay as they were";
    case Outcome::NotRead:
      return r.path + " cannot be read" + reason +
             ": left as it is, without the texts this release adds or changes. Make it a readable file, then "
             "build or install again.";
    case Outcome::NotWritten:
      return r.path + " cannot be written" + reason +
             ": left as it is, without the texts this release adds or changes. Make it writable "
             "(chmod u+w), then build or install again.";
  }
  return {};
}
