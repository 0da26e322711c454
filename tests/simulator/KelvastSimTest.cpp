// The kelvast-sim program as the demo runs it: a symlink in the port map, a control file that
// changes the temperature while it runs, a clean end on SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "serial/SerialPort.h"
#include "simulator/SimKelvastD.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The first line the program prints, waiting at most timeoutMs.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  // One deadline covers the whole line, so bytes that trickle in do not extend the wait; on
  // timeout the part read so far is returned.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return line;
    char c;
    // Reading single bytes leaves whatever follows the newline in the pipe. End of file ends the
    // line too.
    if (read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

// The eight bytes are the four-byte echo and then the four-byte reply, whose two data bytes carry
// seven bits each: 30 and 0 give 30 * 128 + 0 = 3840. A failed exchange returns 0xFFFF, above the
// 16383 that two such groups can hold.
uint16_t ReadChannel1(plat::SerialPort& port) {
  CommandFrame f = *CommandFrame::Make(CMD_READ_CH1, 0);
  uint32_t done = 0;
  if (port.WriteFile(f.bytes.data(), 4, &done, nullptr) != 0 || done != 4) return 0xFFFF;
  uint8_t reply[8] = {};
  if (port.ReadFile(reply, 8, &done, nullptr) != 0 || done != 8) return 0xFFFF;
  return static_cast<uint16_t>(reply[5] * 128 + reply[6]);
}

TEST(KelvastSim, RunsOnAPortMapEntryAndFollowsItsControlFile) {
  char pattern[] = "/tmp/kelvast-sim-run-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fs::path dir = pattern, com1 = dir / "ports" / "COM1", control = dir / "control";
  std::ofstream(control) << "temp 21.5\n";
  // Must come before the spawn, since the child gets its environment from environ.
  setenv("KELVAST_PORTS", (dir / "ports").c_str(), 1);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string program = std::string(KELVAST_BIN_DIR) + "/kelvast-sim";
  std::vector<std::string> args = {program, "--kind", "D", "--port", com1.string(), "--family",
                                   "resistive", "--control", control.string()};
  std::vector<char*> argv;
  // These pointers reach into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a program that dies early gives ReadLine end of file
  // instead of the full ten-second wait.
  close(out[1]);

  std::string pty = ReadLine(out[0], 10000);
  EXPECT_EQ(pty.rfind("/dev/pts/", 0), 0u) << pty;
  EXPECT_EQ(fs::read_symlink(com1).string(), pty);

  // Works out the expected counts in this process, for comparison with what the program sends.
  sim::SimKelvastD model(FAMILY_RESISTIVE);
  {
    std::unique_ptr<plat::SerialPort> port;
    ASSERT_EQ(plat::SerialPort::Open("COM1", false, port), 0u);
    plat::Dcb dcb;
    port->GetCommState(dcb);
    dcb.BaudRate = 9600;
    port->SetCommState(dcb);
    plat::CommTimeouts t;
    t.ReadTotalTimeoutConstant = 2000;
    port->SetCommTimeouts(t);

    model.SetTemperature(21.5);
    EXPECT_EQ(ReadChannel1(*port), model.Channel1Count());

    // A new control file takes effect once the program has seen it.
    std::ofstream(dir / "control.new") << "temp 80.2\n";
    // The rename swaps in a finished file in one step, so the program cannot read a half-written
    // one.
    fs::rename(dir / "control.new", control);
    model.SetTemperature(80.2);
    uint16_t count = 0;
    // Up to 100 reads with 20 ms pauses, so about two seconds plus the exchanges themselves.
    for (int i = 0; i < 100 && count != model.Channel1Count(); ++i) {
      count = ReadChannel1(*port);
      if (count != model.Channel1Count()) poll(nullptr, 0, 20);  // give it a moment to re-read
    }
    EXPECT_EQ(count, model.Channel1Count());
  }

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // symlink_status looks at the link itself; a plain exists would follow it and also report false
  // for a dangling link left behind.
  EXPECT_FALSE(fs::exists(fs::symlink_status(com1)));
  close(out[0]);
  unsetenv("KELVAST_PORTS");
  fs::remove_all(dir);
}

}  // namespace
