#include "process/ProcessStart.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "fs/FileSystem.h"

extern char** environ;

namespace plat {
namespace {

// Waits for this one child only, so no other child of the process is reaped behind its owner's
// back and no SIGCHLD handler is needed.
void Reap(pid_t pid) {
  try {
    std::thread([pid] {
      int status;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the child stays a zombie until this process ends.
  }
}

}  // namespace

int StartProcess(const std::string& path, const std::vector<std::string>& args, const std::string& workingDirectory,
                 pid_t* pid) {
  if (path.empty()) return ENOENT;
  // A relative path means the caller's current directory, not the child's new one.
  const std::string program = path[0] == '/' ? path : JoinPath(CurrentDirectory(), path);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (int rc = posix_spawn_file_actions_init(&actions); rc != 0) return rc;
  int rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (rc == 0 && !workingDirectory.empty()) {
    rc = posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  }
  posix_spawnattr_t attr;
  bool attrReady = false;
  if (rc == 0) rc = posix_spawnattr_init(&attr);
  if (rc == 0) {
    attrReady = true;
    // The child starts with default signal dispositions and an empty mask.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  pid_t child = -1;
  if (rc == 0) rc = posix_spawn(&child, program.c_str(), &actions, attrReady ? &attr : nullptr, argv.data(), environ);
  if (attrReady) posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;
  if (pid) *pid = child;
  Reap(child);
  return 0;
}

int CheckStartable(const std::string& path) {
  struct stat st {};
  if (path.empty()) return ENOENT;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? ENOENT : EACCES;
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (::access(path.c_str(), X_OK) != 0) return EACCES;
  // A program starts with the executable format's mark or with a script's "#!". A file this
  // process may run but not read is taken as it is: only the system can look into it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  char head[4] = {};
  ssize_t n;
  while ((n = ::read(fd, head, sizeof head)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return 0;
  if (n >= 2 && head[0] == '#' && head[1] == '!') return 0;
  return ENOEXEC;
}

}  // namespace plat
