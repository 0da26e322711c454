/*
 * Turns the test binary into a child program: the constructor of the global g_childMode runs
 * before main and reads the variable named by kChildModeVar. When it is unset, the constructor
 * returns and the tests run as usual. Otherwise the named job runs and the process leaves through
 * _exit, so neither main nor static destructors run, and the parent learns the result from the
 * FIFO or the exit code.
 */
#include "ChildMode.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "process/SingleInstance.h"

std::string SelfPath() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the text is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

namespace {

void Report(const std::string& fifo) {
  // Opening a FIFO for writing blocks until someone has it open for reading, so the parent must
  // open its end first.
  int out = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  if (out < 0) _exit(2);
  char cwd[PATH_MAX] = "";
  if (!::getcwd(cwd, sizeof cwd)) cwd[0] = '\0';
  std::string text = std::string(cwd) + "\n";

  std::string all;
  {
    std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
    all.assign(std::istreambuf_iterator<char>(cmd), {});
  }
  size_t start = all.find('\0');  // skip argv[0]
  bool firstArg = true;
  // Here start is the zero byte before an argument and end the one after it; the loop stops when
  // start is the last byte.
  while (start != std::string::npos && start + 1 < all.size()) {
    size_t end = all.find('\0', start + 1);
    if (!firstArg) text += '|';
    text += all.substr(start + 1, end - start - 1);
    firstArg = false;
    start = end;
  }
  text += "\n";

  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) _exit(3);
  while (dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    // These two descriptors were opened by the report itself and were not inherited.
    if (fd == out || fd == ::dirfd(dir)) continue;
    text += std::to_string(fd) + " ";
  }
  ::closedir(dir);
  text += "\n";
  ssize_t w = ::write(out, text.data(), text.size());
  _exit(w == static_cast<ssize_t>(text.size()) ? 0 : 4);
}

struct ChildMode {
  ChildMode() {
    const char* mode = std::getenv(kChildModeVar);
    if (!mode) return;
    const std::string m = mode;
    if (m.rfind("report:", 0) == 0) Report(m.substr(7));
    if (m.rfind("second:", 0) == 0) {
      plat::SingleInstance instance(m.substr(7), [] {});
      _exit(instance.IsFirst() ? kChildWasFirst : (instance.ActivatedOther() ? kChildFoundFirst : 12));
    }
    // An unknown job ends the child here; returning would run the whole test suite again inside
    // it.
    _exit(1);
  }
} g_childMode;

}  // namespace
