#include "fs/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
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
  struct stat st;
  if (::lstat(given.c_str(), &st) == 0) return given;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return given;
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(dir)) {
    if (EqualsNoCase(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return given;
  std::sort(matches.begin(), matches.end());
  return JoinPath(folder, matches.front());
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

bool ReadWholeFile(const std::string& path, std::string& data) {
  data.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      data.clear();
      errno = err;
      return false;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& data) {
  const std::string target = WriteTarget(path);
  const std::string folder = DirName(target);
  std::string tmp = JoinPath(folder, "." + BaseName(target) + ".XXXXXX");
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  mode_t mode;
  if (::stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    return false;
  }
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool AppendRecord(const std::string& path, const std::string& data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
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
