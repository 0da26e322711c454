/*
 * Answers a path with a shared parsed file. Get stamps the file and tries the table under the
 * lock, then reads and parses with the lock released and takes it again to store the result. Two
 * threads that miss on the same path may both read it; the later store replaces the earlier.
 */
#include "profile/IniFileCache.h"

#include <cerrno>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "fs/FileSystem.h"

namespace plat {
namespace {

struct Cached {
  FileStamp stamp;
  bool settled = false;
  std::shared_ptr<const IniLookup> lookup;
  unsigned long long lastUse = 0;
};

std::mutex g_mutex;
std::unordered_map<std::string, Cached> g_files;
unsigned long long g_uses = 0;

long long RealTimeNs() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Keeps errno across the locking and erasing, so the caller of Get sees why the file could not be
// read.
void Forget(const std::string& path) {
  const int err = errno;
  std::lock_guard<std::mutex> lock(g_mutex);
  g_files.erase(path);
  errno = err;
}

}  // namespace

std::shared_ptr<const IniLookup> IniFileCache::Get(const std::string& path) {
  FileStamp now;
  if (!StampOf(path, now)) {
    Forget(path);
    return nullptr;
  }
  std::shared_ptr<const IniLookup> previous;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (auto it = g_files.find(path); it != g_files.end()) {
      it->second.lastUse = ++g_uses;
      if (it->second.settled && it->second.stamp == now) return it->second.lookup;
      previous = it->second.lookup;
    }
  }

  // Read (and parse) outside the lock: another thread's lookup in another file need not wait.
  const long long readAt = RealTimeNs();
  std::string bytes;
  FileStamp stamp;
  bool steady = false;
  if (!ReadWholeFile(path, bytes, stamp, steady)) {
    Forget(path);
    return nullptr;
  }
  // Equal bytes keep the old object, which saves the parse and leaves callers sharing one lookup.
  std::shared_ptr<const IniLookup> lookup =
      previous && previous->bytes() == bytes ? previous : std::make_shared<const IniLookup>(std::move(bytes));
  // Both times must lie more than three seconds before the read: a change at second 10 is
  // unsettled when read at 12, settled when read at 14.
  const bool settled = steady && stamp.modifiedNs < readAt - kSettledNs && stamp.changedNs < readAt - kSettledNs;

  std::lock_guard<std::mutex> lock(g_mutex);
  g_files[path] = Cached{stamp, settled, lookup, ++g_uses};
  // The entry just stored has the highest lastUse, so it is not the one dropped. Callers still
  // holding an erased lookup keep it alive through their shared_ptr.
  while (g_files.size() > kFiles) {
    auto oldest = g_files.begin();
    for (auto it = g_files.begin(); it != g_files.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    g_files.erase(oldest);
  }
  return lookup;
}

}  // namespace plat
