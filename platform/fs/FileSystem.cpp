#include "fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::mutex g_folderMutex;
std::string g_programFolder;  // empty: not set, the executable's folder

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The file a write to path lands in: a symbolic link's target (followed through chains).
std::string WriteTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
      ssize_t n = ::readlink(current.c_str(), buf, sizeof buf - 1);
      if (n < 0) break;
      std::string target(buf, static_cast<size_t>(n));
      current = (!target.empty() && target[0] == '/') ? target : JoinPath(DirName(current), target);
      if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    }
    return current;
  }
  return path;
}

// Whether the user could write the file where it is, as the atomic replace must not do more than
// that. A file without any write permission bit is read-only for everyone, root included (as a
// read-only file is on the system the programs came from); otherwise the process's own rights
// decide (access with the effective identity).
bool WritableInPlace(const std::string& target, const struct stat& st) {
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Temporaries of a file are named ".<name>.XXXXXX" beside it. The writing process holds an
// exclusive flock on its temporary until the temporary has been renamed or removed, so a
// temporary nobody holds was left by a process that died while writing.
bool IsTemporaryOf(const char* entry, const std::string& base) {
  const size_t n = std::strlen(entry);
  if (n != base.size() + 8 || entry[0] != '.' || entry[base.size() + 1] != '.') return false;
  if (std::memcmp(entry + 1, base.data(), base.size()) != 0) return false;
  for (size_t i = base.size() + 2; i < n; ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool LockExclusive(int fd, int how) {
  int rc;
  do {
    rc = ::flock(fd, how);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A fresh temporary for base in folder, opened and locked; -1 (errno set) when none can be made.
int CreateTemporary(const std::string& folder, const std::string& base, std::string& tmp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmp = JoinPath(folder, ".");
    tmp += base;
    tmp += ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat mine, named;
    // Between its creation and the lock another writer may have taken it for a stale one and
    // removed it: then it is no longer under its name, and we take another.
    if (LockExclusive(fd, LOCK_EX) && ::fstat(fd, &mine) == 0 && ::lstat(tmp.c_str(), &named) == 0 &&
        SameFile(mine, named)) {
      return fd;
    }
    ::close(fd);
  }
  errno = EAGAIN;
  return -1;
}

// Removes the temporaries of base in the folder that no live process holds.
void RemoveStaleTemporaries(int dfd, const std::string& base) {
  const int scan = ::dup(dfd);
  if (scan < 0) return;
  DIR* dir = ::fdopendir(scan);
  if (!dir) {
    ::close(scan);
    return;
  }
  while (dirent* e = ::readdir(dir)) {
    if (!IsTemporaryOf(e->d_name, base)) continue;
    const int fd = ::openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && LockExclusive(fd, LOCK_EX | LOCK_NB) &&
        ::fstatat(dfd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
      ::unlinkat(dfd, e->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// False (errno EISDIR for a folder, EINVAL for anything else) unless st is a regular file.
bool RefuseUnlessRegular(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return true;
  errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return false;
}

// fd when it is open on a regular file (st then describes it); else -1, fd closed, errno set.
int KeepIfRegular(int fd, struct stat& st) {
  if (fd < 0) return fd;
  if (::fstat(fd, &st) == 0 && RefuseUnlessRegular(st)) return fd;
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

FileStamp StampOfStat(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<unsigned long long>(st.st_dev);
  stamp.inode = static_cast<unsigned long long>(st.st_ino);
  stamp.size = static_cast<unsigned long long>(st.st_size);
  stamp.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  stamp.changedNs = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
  return stamp;
}

}  // namespace

std::string ExeFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return CurrentDirectory();
  return DirName(std::string(buf, static_cast<size_t>(n)));
}

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_programFolder.empty()) return g_programFolder;
  }
  return ExeFolder();
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_programFolder = folder;
  while (g_programFolder.size() > 1 && g_programFolder.back() == '/') g_programFolder.pop_back();
}

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return {};
  return buf;
}

bool SetCurrentDirectory(const std::string& folder) { return ::chdir(folder.c_str()) == 0; }

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty() || (!b.empty() && b[0] == '/')) return b;
  if (b.empty()) return a;
  if (a.back() == '/') return a + b;
  return a + "/" + b;
}

std::string DirName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ResolveFileName(const std::string& folder, const std::string& name) {
  const std::string given = JoinPath(folder, name);
  if (name.empty() || name.find('/') != std::string::npos) return given;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return given;
  // One rule whatever spelling is asked for, so every program picks the same file: the first
  // matching name in byte order.
  std::string first;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    if (EqualsNoCase(e->d_name, name) && (!found || first > e->d_name)) {
      first = e->d_name;
      found = true;
    }
  }
  ::closedir(dir);
  return found ? JoinPath(folder, first) : given;
}

std::string ResolvePath(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ResolveFileName("", path);
  return ResolveFileName(path.substr(0, slash + 1), path.substr(slash + 1));
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string parent = DirName(path);
  if (parent != path && parent != "." && parent != "/" && !CreateDirectories(parent)) return false;
  if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return IsDirectory(path);
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool StampOf(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !RefuseUnlessRegular(st)) return false;
  stamp = StampOfStat(st);
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& data) {
  FileStamp stamp;
  bool steady = false;
  return ReadWholeFile(path, data, stamp, steady);
}

bool ReadWholeFile(const std::string& path, std::string& data, FileStamp& stamp, bool& steady) {
  data.clear();
  steady = false;
  // Looked at before it is opened: opening a FIFO waits for a writer, opening a serial device
  // changes its modem lines. The open itself cannot block (O_NONBLOCK), and what was opened is
  // looked at again, as the name may have been given to something else in between.
  if (!StampOf(path, stamp)) return false;
  struct stat st;
  const int fd = KeepIfRegular(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), st);
  if (fd < 0) return false;
  stamp = StampOfStat(st);
  // Read straight into data, sized for the file as it is now (one byte more shows its end); a
  // sparse giant is not taken at its word, and a file that grows meanwhile is read to its end.
  constexpr off_t kFirstAtMost = off_t{64} << 20;
  data.resize(static_cast<size_t>(std::min(std::max(st.st_size, off_t{0}), kFirstAtMost)) + 1);
  size_t length = 0;
  for (;;) {
    if (length == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ::read(fd, data.data() + length, data.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      data.clear();
      errno = err;
      return false;
    }
    if (n == 0) break;
    length += static_cast<size_t>(n);
  }
  data.resize(length);
  steady = ::fstat(fd, &st) == 0 && StampOfStat(st) == stamp;
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned newFileMode) {
  const std::string target = WriteTarget(path);
  const std::string folder = DirName(target);
  const std::string base = BaseName(target);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !RefuseUnlessRegular(st)) return false;
  if (exists && !WritableInPlace(target, st)) {
    errno = EACCES;
    return false;
  }
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(newFileMode) & 07777 & ~mask;
  }
  std::string tmp;
  const int fd = CreateTemporary(folder, base, tmp);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlink(tmp.c_str());
  ::close(fd);  // after the rename or the unlink: no one takes the temporary for a stale one
  if (!ok) {
    errno = err;
    return false;
  }
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    RemoveStaleTemporaries(dfd, base);
    ::close(dfd);
  }
  return true;
}

bool AppendRecord(const std::string& path, const std::string& data) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !RefuseUnlessRegular(st)) return false;
  // Without O_NONBLOCK, opening a FIFO put there in the meantime would wait for a reader.
  const int fd =
      KeepIfRegular(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666), st);
  if (fd < 0) return false;
  ssize_t w;
  do {
    w = ::write(fd, data.data(), data.size());
  } while (w < 0 && errno == EINTR);
  int err = errno;
  bool ok = w == static_cast<ssize_t>(data.size());
  if (::close(fd) != 0) ok = false;
  if (!ok && w >= 0) err = EIO;
  errno = err;
  return ok;
}

std::vector<std::string> SplitTextLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    size_t lf = data.find('\n', start);
    size_t end = lf == std::string::npos ? data.size() : lf;
    size_t textEnd = (end > start && data[end - 1] == '\r') ? end - 1 : end;
    lines.push_back(data.substr(start, textEnd - start));
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return lines;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
  std::string data;
  lines.clear();
  if (!ReadWholeFile(path, data)) return false;
  lines = SplitTextLines(data);
  return true;
}

bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string data;
  for (const auto& l : lines) {
    data += l;
    data += "\r\n";
  }
  return WriteFileAtomic(path, data);
}

}  // namespace plat
