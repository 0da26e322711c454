/*
 * Builds a tag from process id and host name, and probes such a tag with signal 0, which delivers
 * nothing.
 */
#include "process/ProcessTag.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace plat {
namespace {

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace

std::string ProcessTag() { return std::to_string(::getpid()) + "@" + HostName(); }

bool ProcessMayRun(const std::string& tag) {
  const size_t at = tag.find('@');
  if (at == std::string::npos || at == 0) return false;
  char* end = nullptr;
  const long pid = std::strtol(tag.c_str(), &end, 10);
  // The number must end right at the '@': "12x@host" stops at the 'x' and names no process.
  if (end != tag.c_str() + at || pid <= 0 || pid > INT_MAX) return false;
  if (tag.substr(at + 1) != HostName()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace plat
