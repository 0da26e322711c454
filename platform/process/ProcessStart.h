#pragma once
// Starting another program: by path, with an argument vector (no shell, so blanks and quotes in
// paths and arguments mean nothing special), without waiting for it.
//
// The child inherits the environment, and of the descriptors only 0, 1 and 2. It is started with
// posix_spawn, which reports a failed exec (missing file, not executable) as the result.
//
// Reaping: each started child gets a small detached thread that blocks in waitpid for that one
// child, so finished children never pile up as zombies, and no process-wide SIGCHLD handler is
// installed. The exit status is not kept: a start is fire-and-forget.
#include <string>
#include <sys/types.h>
#include <vector>

namespace plat {

// Starts path with args as argv[1..] (argv[0] is path). A relative path is taken from the
// current directory. workingDirectory empty: the caller's. Returns 0 when the program started,
// else the errno of the failure (ENOENT, EACCES, ENOEXEC, ENOTDIR...). pid receives the child's
// id when given.
int StartProcess(const std::string& path, const std::vector<std::string>& args,
                 const std::string& workingDirectory, pid_t* pid = nullptr);

// Whether path names a program this process may start, with nothing started: 0, or ENOENT
// (nothing there), EACCES (no permission to run it, or a folder or another thing that is no
// file), ENOEXEC (a file that is neither a program of this system nor a script).
int CheckStartable(const std::string& path);

}  // namespace plat
