#pragma once
// The INI files the readers have met, each parsed once (IniLookup), so that a lookup in a file
// that has not changed reads and parses nothing. Shared by the whole process and safe to use
// from any thread.
//
// A file is taken as unchanged while its stamp (device, inode, size, modification and change
// times in nanoseconds) is the one it had when it was read: a replacement by rename, as every
// writer of the programs makes, gives another inode and other times, a rewrite in place other
// times. A file changed within the resolution of its time stamps could keep its stamp, so the
// stamp is trusted only for a file whose times were well in the past when it was read (settled);
// any other file is read again at every lookup and parsed again only when its bytes differ.
#include <memory>
#include <string>

#include "profile/IniLookup.h"

namespace plat {

class IniFileCache {
 public:
  // The file at path, parsed; null (errno set as ReadWholeFile sets it: ENOENT when it is not
  // there, EISDIR or EINVAL when it is no regular file) when it cannot be read.
  static std::shared_ptr<const IniLookup> Get(const std::string& path);

  // Times of a file older than this, when it is read, are trusted to change with its bytes.
  static constexpr long long kSettledNs = 3'000'000'000LL;
  // How many files are kept; the one used longest ago makes room.
  static constexpr size_t kFiles = 8;
};

}  // namespace plat
