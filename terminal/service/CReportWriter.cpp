#include "CReportWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/FileSystem.h"

CReportWriter& CReportWriter::Default() {
  static CReportWriter writer;
  return writer;
}

ssize_t CReportWriter::WriteSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

bool CReportWriter::WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = WriteSome(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return ::fsync(fd) == 0;
}

bool CReportWriter::StartAnew(const std::string& path, const std::string& record) {
  const std::string fresh = path + ".new";
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, record);
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    std::remove(fresh.c_str());
    return false;
  }
  // Only now, with the new record complete, does the earlier file make room.
  std::string kept;
  if (plat::FileExists(path)) {
    const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : path.size());
    for (int n = 1; n <= 999 && kept.empty(); ++n) {
      char suffix[16];  // room for any int, as the compiler cannot see n stay below 1000
      std::snprintf(suffix, sizeof suffix, ".%03d", n);
      if (!plat::FileExists(stem + suffix)) kept = stem + suffix;
    }
    if (kept.empty() || std::rename(path.c_str(), kept.c_str()) != 0) {
      std::remove(fresh.c_str());
      return false;
    }
  }
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    if (!kept.empty()) std::rename(kept.c_str(), path.c_str());
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}

bool CReportWriter::Append(const std::string& path, const std::string& record) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  const bool ok = WriteAll(fd, record);
  // A record that did not go in whole goes out again: the file keeps its old length.
  if (!ok && ::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
  return ::close(fd) == 0 && ok;
}
