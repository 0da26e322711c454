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

bool CReportWriter::NotARegularFile(const std::string& path) {
  plat::FileStamp stamp;
  return !plat::StampOf(path, stamp) && (errno == EINVAL || errno == EISDIR);
}

bool CReportWriter::StartAnew(const std::string& path, const std::string& record) {
  if (NotARegularFile(path)) return false;
  // The earlier file gets a second name before its place is taken, so that at no moment is
  // either content missing; an append of another writer meanwhile stays with the earlier file.
  std::string kept;
  if (plat::FileExists(path)) {
    const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : path.size());
    for (int n = 1; n <= 999 && kept.empty(); ++n) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, ".%03d", n);
      if (KeepAs(path, stem + suffix)) kept = stem + suffix;
      else if (errno != EEXIST) return false;
    }
    if (kept.empty()) return false;
  }
  if (plat::WriteFileAtomic(path, record)) return true;
  if (!kept.empty()) ::unlink(kept.c_str());
  return false;
}

bool CReportWriter::KeepAs(const std::string& path, const std::string& kept) {
  if (::link(path.c_str(), kept.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  // A file system without hard links: the earlier content is copied under the new name.
  std::string data;
  if (plat::FileExists(kept)) {
    errno = EEXIST;
    return false;
  }
  return plat::ReadWholeFile(path, data) && plat::WriteFileAtomic(kept, data);
}

bool CReportWriter::Append(const std::string& path, const std::string& record) {
  if (NotARegularFile(path)) return false;
  // Without O_NONBLOCK, a FIFO put there in the meantime would keep the open waiting for a reader.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  const bool ok = WriteAll(fd, record);
  // A record that did not go in whole goes out again: the file keeps its old length.
  if (!ok && ::ftruncate(fd, st.st_size) == 0) ::fsync(fd);
  return ::close(fd) == 0 && ok;
}
