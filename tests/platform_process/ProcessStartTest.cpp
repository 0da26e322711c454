/*
 * Starts real child processes through plat::StartProcess and checks what they receive and which
 * error a failed start returns. For the first, the test binary starts itself in report mode, and
 * the child describes its folder, arguments and open descriptors through a FIFO that ReadAll
 * drains. The reading end must be open and the mode variable set before the start, since the child
 * acts on both before its main.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ChildMode.h"
#include "fs/FileSystem.h"
#include "process/ProcessStart.h"

namespace {

using Clock = std::chrono::steady_clock;

class ProcessStartTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kelvast-process-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // A failed assertion can leave the test before its own unsetenv; children started later would
    // then still run in report mode.
    unsetenv(kChildModeVar);
    std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // Everything the child writes into the FIFO until it closes it, or "" after the time-out.
  static std::string ReadAll(int fd, std::chrono::milliseconds timeout) {
    std::string got;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      // The time left is worked out anew in each round, so many small reads together cannot
      // outlast the time-out.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return "";
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[512];
      ssize_t n = ::read(fd, buf, sizeof buf);
      // A read of 0 bytes means no writer has the FIFO open. Before the first byte that can simply
      // mean the child has not got there yet, so it ends the reading only after data has come.
      if (n > 0) got.append(buf, static_cast<size_t>(n));
      else if (n == 0 && !got.empty()) return got;  // the writer has closed
    }
  }

  std::string dir;
};

TEST_F(ProcessStartTest, ChildGetsItsArgumentsFolderAndOnlyTheStandardDescriptors) {
  const std::string fifo = dir + "/report";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Without O_NONBLOCK this open would wait for a writer, and the child that writes is started
  // further down.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // A descriptor a careless parent leaves inheritable.
  int leaked = ::open("/dev/null", O_RDONLY);
  // A number from 3 up keeps the leaked descriptor apart from the standard ones, which the child
  // may have.
  ASSERT_GE(leaked, 3);
  const std::string work = dir + "/folder with blanks";
  ASSERT_TRUE(plat::CreateDirectories(work));

  setenv(kChildModeVar, ("report:" + fifo).c_str(), 1);
  pid_t pid = -1;
  // Blanks, quotes, a variable, a semicolon and a star would each be changed or split by a shell.
  ASSERT_EQ(plat::StartProcess(SelfPath(), {"/s", "a \"quoted\" arg", "$HOME;*"}, work, &pid), 0);
  unsetenv(kChildModeVar);
  const std::string report = ReadAll(reader, std::chrono::seconds(10));
  ::close(reader);
  ::close(leaked);

  std::istringstream lines(report);
  std::string cwd, args, fds;
  std::getline(lines, cwd);
  std::getline(lines, args);
  std::getline(lines, fds);
  EXPECT_EQ(cwd, work);
  EXPECT_EQ(args, "/s|a \"quoted\" arg|$HOME;*");  // no shell in between
  std::istringstream fdList(fds);
  int fd;
  while (fdList >> fd) EXPECT_LE(fd, 2) << "descriptor " << fd << " was inherited";

  // The finished child does not stay a zombie.
  const std::string proc = "/proc/" + std::to_string(pid);
  // A zombie keeps its /proc entry until its parent collects it, so the entry vanishes only once
  // the child has been waited for.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (plat::FileExists(proc) && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(plat::FileExists(proc));
}

TEST_F(ProcessStartTest, ReportsAStartThatFails) {
  const std::string plain = dir + "/plain.txt";
  std::ofstream(plain) << "text";
  const std::string garbage = dir + "/garbage";
  // The temporary stream closes at the end of the statement. A file still open for writing could
  // fail to start with ETXTBSY instead of the expected ENOEXEC.
  std::ofstream(garbage) << "\x01\x02 not a program";
  ::chmod(garbage.c_str(), 0755);
  // Each wanted value is an errno number returned by StartProcess itself, so the caller learns of
  // the failure at once and not from a later exit status.
  const struct {
    std::string path;
    std::string workDir;
    int error;
  } cases[] = {
      {dir + "/missing", "", ENOENT},
      {plain, "", EACCES},                   // not executable
      {dir, "", EACCES},                     // a folder
      {garbage, "", ENOEXEC},                // executable but not a program
      {"/bin/true", dir + "/nowhere", ENOENT},  // the working directory does not exist
      {"", "", ENOENT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::StartProcess(c.path, {}, c.workDir), c.error) << c.path << " in " << c.workDir;
  }
  EXPECT_EQ(plat::StartProcess("/bin/true", {}, dir), 0);
}

}  // namespace
