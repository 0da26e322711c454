// An outside program built against the serial link library's two headers alone reads a memory word of a
// simulated Kelvast(D).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protocol/CommandFrame.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"

extern char** environ;

namespace {

struct RunResult {
  // Stays -1 when the pipe or the spawn fails, and is -1 too for a program ended by a signal.
  int status = -1;
  std::string output;
};

// Runs the program and collects its standard output; kills it if it is still running at the end.
RunResult RunProgram(std::vector<std::string> args, std::chrono::milliseconds limit) {
  RunResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // These pointers refer to the strings in `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go, or read would never report end of file after the
  // program exits.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  // One deadline for the whole run: each poll gets what is left of it, so a program that keeps
  // printing cannot extend it.
  auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      // The waitpid below still reaps the killed program, whose status then becomes -1.
      kill(pid, SIGKILL);
      break;
    }
    char buffer[256];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string text;
  // Two digits and the terminating zero.
  char pair[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

TEST(LintraxClient, ProgramWithTheLibraryHeadersAloneReadsTheSensorTypeWord) {
  constexpr int kCom = 7;
  auto board = std::make_shared<sim::SimKelvastD>(FAMILY_TC_J);
  sim::SimPort port(board);
  ASSERT_TRUE(port.Start());
  const char* folder = std::getenv("KELVAST_PORTS");
  ASSERT_NE(folder, nullptr);
  std::filesystem::create_directories(folder);
  // The spawned client inherits KELVAST_PORTS through environ, so it looks for COM7 in this same
  // folder.
  ASSERT_TRUE(port.LinkAt(std::string(folder) + "/COM" + std::to_string(kCom)));

  auto frame = CommandFrame::Read(EE_SENSOR_TYPE);
  ASSERT_TRUE(frame);
  // The reply length of 8 covers the 4 echoed bytes and the 4 bytes of the reply.
  RunResult run =
      RunProgram({std::string(KELVAST_BIN_DIR) + "/lintrax-client", std::to_string(kCom),
                  std::to_string(sim::SimKelvastD::kBaud), Hex(frame->bytes.data(), 4), "8"},
                 std::chrono::seconds(60));

  ASSERT_EQ(run.status, 0) << run.output;
  // The echo of the frame, then the reply carrying the word's value.
  ASSERT_EQ(run.output.size(), 17u) << run.output;
  // The 17 characters are 16 hex digits and a newline: 0 to 7 hold the echo, 8 to 15 the reply.
  EXPECT_EQ(run.output.substr(0, 8), Hex(frame->bytes.data(), 4));
  // The value sits in the reply's second and third bytes, at characters 10 and 12, with 7 bits in
  // the low one: 01 and 05 would give 1 * 128 + 5 = 133.
  const unsigned high = std::stoul(run.output.substr(10, 2), nullptr, 16);
  const unsigned low = std::stoul(run.output.substr(12, 2), nullptr, 16);
  EXPECT_EQ(high * 128 + low, FAMILY_TC_J);
  // The read must leave the board's word as it was.
  EXPECT_EQ(board->Word(EE_SENSOR_TYPE), FAMILY_TC_J);
}

}  // namespace
