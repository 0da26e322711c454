/*
 * Opens the folder part of the path and keeps an exclusive flock on that descriptor until the
 * destructor closes it.
 */
#include "fs/FileUpdateLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "fs/FileSystem.h"

namespace plat {

FileUpdateLock::FileUpdateLock(const std::string& path) {
  const std::string folder = DirName(path);
  m_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) return;
  int rc;
  // A signal can interrupt the blocking wait, so EINTR retries; another failure leaves m_fd at -1.
  do {
    rc = ::flock(m_fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

FileUpdateLock::~FileUpdateLock() {
  if (m_fd >= 0) {
    const int err = errno;  // the caller's write result stays readable after the lock goes
    ::close(m_fd);
    errno = err;
  }
}

}  // namespace plat
