// Writer processes for the tests of files several programs write at once. The test starts this
// test program again `count` times with "<file>|<gate>|<index>" in an environment variable; each
// copy waits at the gate (a shared flock the test holds exclusively until every writer runs), so
// that all of them write at once when the test lets go of it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

struct GatedWriter {
  std::string file;
  int index = 0;
};

// In a writer process: its file and index, once the gate has opened. Nothing in the test itself.
inline std::optional<GatedWriter> WaitAtGate(const char* var) {
  const char* spec = std::getenv(var);
  if (!spec) return std::nullopt;
  const std::string s = spec;
  const size_t a = s.find('|'), b = s.rfind('|');
  const std::string gate = s.substr(a + 1, b - a - 1);
  const int gateFd = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
  if (gateFd < 0 || ::flock(gateFd, LOCK_SH) != 0) _exit(3);
  return GatedWriter{s.substr(0, a), std::atoi(s.c_str() + b + 1)};
}

// In the test: starts `count` writers on `file`, opens the gate for all of them at once, and
// expects each to end with 0, or to be ended by `signal` when one is given.
inline void RunGatedWriters(const char* var, const std::string& file, const std::string& gate, int count,
                            int signal = 0) {
  const int gateFd = ::open(gate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(gateFd, 0);
  ASSERT_EQ(::flock(gateFd, LOCK_EX), 0);
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    std::string setting = std::string(var) + "=" + file + "|" + gate + "|" + std::to_string(i);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(setting.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid;
    const int spawned = posix_spawn(&pid, self, nullptr, nullptr, argv, env.data());
    EXPECT_EQ(spawned, 0);
    if (spawned == 0) pids.push_back(pid);
  }
  ::close(gateFd);  // opens the gate for all writers at once
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (signal != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
  }
}
