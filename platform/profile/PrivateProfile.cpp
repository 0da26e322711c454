/*
 * Offers reads and writes of single INI values, and listings of keys and sections, by file name.
 * Reads go through Load to the shared cache and take no write lock. Writes go through
 * UpdatePrivateProfile, which reads the file afresh, lets a callback edit an IniDocument and
 * replaces the file with the result. WritePrivateProfileString is one such callback, and the place
 * where null arguments turn into deletions.
 */
#include "profile/PrivateProfile.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "fs/FileSystem.h"
#include "fs/FileUpdateLock.h"
#include "profile/IniDocument.h"
#include "profile/IniFileCache.h"
#include "text/Utf8.h"

namespace plat {
namespace {

// Writers in this process take turns; each write is a whole read-modify-replace, made under a
// lock shared with other processes (FileUpdateLock) so that none loses another's change.
std::mutex g_writeMutex;

// The file as last read, or null when it cannot be read (missing, not a regular file, ...).
std::shared_ptr<const IniLookup> Load(const std::string& file) { return IniFileCache::Get(ResolvePath(file)); }

std::optional<std::string> ValueOf(const char* section, const char* key, const std::string& file) {
  // Null must be caught here, as a string_view cannot be built from a null pointer.
  if (!section || !key) return std::nullopt;
  const auto ini = Load(file);
  return ini ? ini->Value(section, key) : std::nullopt;
}

// Trailing blanks and tabs go, leading ones stay; a null default counts as empty.
std::string CleanDefault(const char* def) {
  std::string d = def ? def : "";
  while (!d.empty() && (d.back() == ' ' || d.back() == '\t')) d.pop_back();
  return d;
}

// Copies a list of texts, each terminated, with a final extra terminator, cut to the buffer.
template <class Text>
uint32_t CopyList(const std::vector<Text>& items, char* buffer, uint32_t size) {
  if (!buffer || size == 0) return 0;
  // Two terminators do not fit in one byte, and size - 2 below would wrap around.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string all;
  for (const auto& s : items) {
    all += s;
    all += '\0';
  }
  // The text already holds one terminator per item, so just the final extra one is added. The
  // count returned leaves that one out: "ab" and "cd" need 7 bytes and return 6.
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    // An empty list still ends in two terminators, so a caller that walks the items stops at once.
    if (all.empty()) buffer[1 < size ? 1 : 0] = '\0';
    return static_cast<uint32_t>(all.size());
  }
  // Keeps the last two bytes for terminators, which may cut an item: "ab" and "cd" in 6 bytes
  // leave "ab" and "c", and 4 is returned. A result of size - 2 therefore tells the caller that
  // the list was cut.
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, size_t size,
                                    const std::string& file) {
  // Besides having no room for text, a size of 0 would make size - 1 wrap to a huge limit.
  if (size == 0) return {};
  const std::optional<std::string> value = ValueOf(section, key, file);
  return Utf8Prefix(value ? *value : CleanDefault(defaultValue), size - 1);
}

uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const std::string& file) {
  if (!buffer || size == 0) return 0;
  // A null section lists the section names even when a key is given; a null key lists the keys of
  // the section. A file that cannot be read gives an empty list, and the default is not used.
  if (!section || !key) {
    const auto ini = Load(file);
    if (!ini) return CopyList(std::vector<std::string>(), buffer, size);
    return section ? CopyList(ini->Keys(section), buffer, size) : CopyList(ini->SectionNames(), buffer, size);
  }
  const std::optional<std::string> value = ValueOf(section, key, file);
  const std::string text = Utf8Prefix(value ? *value : CleanDefault(defaultValue), size - 1, size - 1);
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return static_cast<uint32_t>(text.size());
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const std::string& file) {
  const std::optional<std::string> value = ValueOf(section, key, file);
  // The default stands in just for a missing or empty value. Text that does not start with a
  // number gives 0, and "12abc" gives 12.
  if (!value || value->empty()) return defaultValue;
  const std::string& v = *value;
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) negative = v[i++] == '-';
  // Unsigned, so that too many digits wrap modulo 2^32 where a signed int would overflow with
  // undefined behaviour.
  uint32_t result = 0;
  // The prefix may follow a sign: "-0x10" gives -16. "0x" with no digit after it gives 0.
  if (i + 1 < v.size() && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X')) {
    for (i += 2; i < v.size(); ++i) {
      const char c = v[i];
      uint32_t d;
      if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
      else break;
      result = result * 16u + d;
    }
  } else {
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) result = result * 10u + static_cast<uint32_t>(v[i] - '0');
  }
  // Negates by wrapping: 5 becomes 4294967291, which is -5 as an int.
  if (negative) result = 0u - result;
  return static_cast<int>(result);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& file) {
  if (!section) {
    errno = EINVAL;
    return false;
  }
  // A refused Set makes the callback return false, which UpdatePrivateProfile reports as success
  // with nothing to write. This flag tells the two apart, and stays true when the update fails
  // before the callback runs, so that errno is kept.
  bool storable = true;
  const bool written = UpdatePrivateProfile(file, [&](IniDocument& doc) {
    if (!key) return doc.RemoveSection(section);  // nothing to delete: nothing written
    if (!value) return doc.RemoveKey(section, key);
    storable = doc.Set(section, key, value);
    return storable;
  });
  if (!storable) {
    errno = EINVAL;
    return false;
  }
  return written;
}

// The file is read after both locks are taken and replaced before they are released, so the change
// applies to the current contents. The callback runs with g_writeMutex held and must not call a
// writing function of this module: the mutex is not recursive.
bool UpdatePrivateProfile(const std::string& file, const std::function<bool(IniDocument&)>& change,
                          WriteFault* why) {
  if (why) *why = WriteFault::None;
  if (file.empty()) {
    if (why) *why = WriteFault::Other;
    errno = EINVAL;
    return false;
  }
  std::lock_guard<std::mutex> lock(g_writeMutex);
  FileUpdateLock shared(file);
  const std::string path = ResolvePath(file);
  std::string bytes;
  const bool exists = ReadWholeFile(path, bytes);
  // A missing file counts as an empty document, so the first write can create it. After other read
  // errors the file is left alone, since writing would replace contents that were not seen.
  if (!exists && errno != ENOENT) {
    if (why) *why = (errno == EINVAL || errno == EISDIR) ? WriteFault::NotAFile : WriteFault::Other;
    return false;
  }
  IniDocument doc(bytes);
  // A callback that returns false means there is nothing to store: the file is not replaced and
  // the call still succeeds.
  if (!change(doc)) return true;
  return WriteFileAtomic(path, doc.Serialize(), 0666, why);
}

std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const char* section,
                                                                           const std::string& file) {
  // A null section gives the same empty list as a file that cannot be read.
  const auto ini = section ? Load(file) : nullptr;
  return ini ? ini->Entries(section) : std::vector<std::pair<std::string, std::string>>{};
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file) {
  const auto ini = Load(file);
  return ini ? ini->SectionNames() : std::vector<std::string>{};
}

}  // namespace plat
