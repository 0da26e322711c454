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

// Whether a new file may be made in the folder, by the same rule as WritableInPlace: a folder
// without any write permission bit takes none, root included; otherwise the process's rights
// decide (a read-only file system included).
bool FolderTakesFiles(const std::string& folder) {
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return true;  // the creation itself tells what is wrong
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// What an errno of a step of a write means to the user: `denied` is what a refused permission
// at that step means (the file's or its folder's).
WriteFault FaultOf(int err, WriteFault denied) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WriteFault::NoRoom;
    case EISDIR:
    case EINVAL: return WriteFault::NotAFile;
    default: return WriteFault::Other;
  }
}

// Sets *why and errno; false, for the failure paths.
bool Fail(WriteFault* why, WriteFault fault, int err) {
  if (why) *why = fault;
  errno = err;
  return false;
}

void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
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

bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned newFileMode, WriteFault* why) {
  const std::string target = WriteTarget(path);
  const std::string folder = DirName(target);
  const std::string base = BaseName(target);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !RefuseUnlessRegular(st)) return Fail(why, WriteFault::NotAFile, errno);
  if (exists && !WritableInPlace(target, st)) return Fail(why, WriteFault::FileReadOnly, EACCES);
  // The file is replaced by a new one made beside it: its folder must take one.
  if (!FolderTakesFiles(folder)) return Fail(why, WriteFault::FolderReadOnly, EACCES);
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
  if (fd < 0) return Fail(why, FaultOf(errno, WriteFault::FolderReadOnly), errno);
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  WriteFault fault = FaultOf(err, WriteFault::Other);
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
    fault = FaultOf(err, WriteFault::FolderReadOnly);
  }
  if (!ok) ::unlink(tmp.c_str());
  ::close(fd);  // after the rename or the unlink: no one takes the temporary for a stale one
  if (!ok) return Fail(why, fault, err);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    RemoveStaleTemporaries(dfd, base);
    ::close(dfd);
  }
  if (why) *why = WriteFault::None;
  return true;
}

bool AppendRecord(const std::string& path, const std::string& data, WriteFault* why, const WriteCall& writeCall) {
  // A few rounds at most: each one that does not write found the name given to another file while
  // it waited for its turn (a file moved aside), and a file is not moved aside again and again.
  for (int round = 0; round < 16; ++round) {
    struct stat st;
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !RefuseUnlessRegular(st)) return Fail(why, WriteFault::NotAFile, errno);
    if (exists && !WritableInPlace(path, st)) return Fail(why, WriteFault::FileReadOnly, EACCES);
    if (!exists && !FolderTakesFiles(DirName(WriteTarget(path)))) return Fail(why, WriteFault::FolderReadOnly, EACCES);
    // Without O_NONBLOCK, opening a FIFO put there in the meantime would wait for a reader.
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int opened = exists ? -1 : ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    const bool created = opened >= 0;
    if (!created) opened = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    const int fd = KeepIfRegular(opened, st);
    if (fd < 0) {
      return Fail(why, FaultOf(errno, exists ? WriteFault::FileReadOnly : WriteFault::FolderReadOnly), errno);
    }
    // One appender at a time; without locks (a file system that has none) the append still goes
    // in with one write as a rule.
    LockExclusive(fd, LOCK_EX);
    struct stat named;
    if (::stat(path.c_str(), &named) != 0 || !SameFile(st, named)) {
      ::close(fd);
      continue;
    }
    // Where this record begins: known from the first write that puts a byte of it in the file, as
    // an append lands at the end of the file as it is at that moment.
    off_t start = -1;
    size_t done = 0;
    int err = 0;
    while (done < data.size()) {
      const ssize_t n = writeCall ? writeCall(fd, data.data() + done, data.size() - done)
                                  : ::write(fd, data.data() + done, data.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        err = n < 0 ? errno : EIO;
        break;
      }
      if (done == 0) {
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= n) start = end - n;
      }
      done += static_cast<size_t>(n);
    }
    bool ok = done == data.size();
    if (ok && ::fsync(fd) != 0) {
      ok = false;
      err = errno;
    }
    if (!ok && start >= 0 && ::ftruncate(fd, start) == 0) ::fsync(fd);
    // A file this call made and nothing went into goes again (an appender waiting for its turn
    // then makes its own).
    if (!ok && created && (start == 0 || done == 0) && ::stat(path.c_str(), &named) == 0 && SameFile(st, named)) {
      ::unlink(path.c_str());
    }
    ::close(fd);  // lets the next appender in
    if (!ok) return Fail(why, FaultOf(err, WriteFault::Other), err);
    if (created) SyncFolder(DirName(WriteTarget(path)));
    if (why) *why = WriteFault::None;
    return true;
  }
  return Fail(why, WriteFault::Other, EAGAIN);
}

bool MoveAside(const std::string& path, const std::string& newPath, WriteFault* why) {
  for (int round = 0; round < 16; ++round) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return Fail(why, WriteFault::Other, errno);
    if (!RefuseUnlessRegular(st)) return Fail(why, WriteFault::NotAFile, errno);
    const std::string folder = DirName(path);
    if (!FolderTakesFiles(folder)) return Fail(why, WriteFault::FolderReadOnly, EACCES);
    const int fd = KeepIfRegular(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), st);
    if (fd < 0) return Fail(why, FaultOf(errno, WriteFault::Other), errno);
    // The appenders' turn is taken, so that none is half-way through its record while the file
    // changes its name; one that waits writes to the name's new file afterwards.
    LockExclusive(fd, LOCK_EX);
    struct stat named;
    if (::stat(path.c_str(), &named) != 0 || !SameFile(st, named)) {
      ::close(fd);
      continue;
    }
    bool linked = ::link(path.c_str(), newPath.c_str()) == 0;
    int err = errno;
    if (!linked && (err == EPERM || err == EXDEV || err == EOPNOTSUPP || err == EMLINK)) {
      // A file system without hard links: the content is copied under the new name.
      std::string content;
      if (FileExists(newPath)) {
        err = EEXIST;
      } else if (ReadWholeFile(path, content) && WriteFileAtomic(newPath, content, st.st_mode & 07777)) {
        linked = true;
      } else {
        err = errno;
      }
    }
    if (!linked) {
      ::close(fd);
      return Fail(why, FaultOf(err, WriteFault::FolderReadOnly), err);
    }
    if (::unlink(path.c_str()) != 0) {
      err = errno;
      ::unlink(newPath.c_str());
      ::close(fd);
      return Fail(why, FaultOf(err, WriteFault::FolderReadOnly), err);
    }
    SyncFolder(folder);
    ::close(fd);
    if (why) *why = WriteFault::None;
    return true;
  }
  return Fail(why, WriteFault::Other, EAGAIN);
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
