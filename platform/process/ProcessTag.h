#pragma once
// Naming a running process so that another process, possibly of another user, can later ask
// whether it still runs: "<process id>@<host name>".
#include <string>

namespace plat {

// The tag of the calling process.
std::string ProcessTag();
// Whether the process a tag names may still be running: a process of this host that exists (of
// any user); a process of another host, which cannot be asked, counts as running. False for a
// tag of this host whose process has ended, and for a tag that names no process.
bool ProcessMayRun(const std::string& tag);

}  // namespace plat
