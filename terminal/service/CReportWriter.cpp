#include "CReportWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

CReportWriter& CReportWriter::Default() {
  static CReportWriter writer;
  return writer;
}

ssize_t CReportWriter::WriteSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

bool CReportWriter::NotARegularFile(const std::string& path) {
  plat::FileStamp stamp;
  return !plat::StampOf(path, stamp) && (errno == EINVAL || errno == EISDIR);
}

bool CReportWriter::Append(const std::string& path, const std::string& record) {
  return plat::AppendRecord(path, record, &m_fault,
                            [this](int fd, const char* data, size_t size) { return WriteSome(fd, data, size); });
}

bool CReportWriter::SetAside(const std::string& path, std::string& kept) {
  kept.clear();
  m_fault = plat::WriteFault::None;
  // Nothing to keep: no report yet, an empty one, or a name no record can go into anyway (the
  // report dialog refuses that one before it reads a board).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return true;
  const std::string stem = path.substr(0, path.size() >= 4 ? path.size() - 4 : path.size());
  for (int n = 1; n <= 999; ++n) {
    char suffix[16];  // room for any int, as the compiler cannot see n stay below 1000
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    if (plat::MoveAside(path, stem + suffix, &m_fault)) {
      kept = stem + suffix;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  m_fault = plat::WriteFault::Other;
  return false;
}

bool CReportWriter::PutBack(const std::string& path, const std::string& kept) {
  return plat::MoveAside(kept, path);
}
