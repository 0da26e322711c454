#pragma once
// An exclusive lock, shared between processes, around one read-modify-replace of a file that
// several programs (or several copies of one program) change: the folder holding the file is
// locked with flock for as long as the object lives. Locking the folder adds no file of its own
// beside the user's files, and it stays valid while the file itself is replaced by a rename.
// Every change to a file in that folder made under this lock is serialised with the others.
//
// When the folder cannot be opened (for example it is not readable), no lock is taken and
// held() is false; the caller's write then proceeds as it would have without one.
#include <string>

namespace plat {

class FileUpdateLock {
 public:
  // Blocks until the lock is held. path names the file about to be changed.
  explicit FileUpdateLock(const std::string& path);
  ~FileUpdateLock();
  FileUpdateLock(const FileUpdateLock&) = delete;
  FileUpdateLock& operator=(const FileUpdateLock&) = delete;

  bool held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace plat
