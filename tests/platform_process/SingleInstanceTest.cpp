/*
 * Checks which of several starts under one name becomes the first instance, and that a later start
 * wakes it. The rivals are a second object in this process, a child process, a holder that does
 * not answer, and files left behind by nobody. Activations counts the wake-up calls, and the tests
 * wait on that count with a time limit because a call may arrive after the second start has
 * returned.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildMode.h"
#include "fs/FileSystem.h"
#include "process/SingleInstance.h"

extern char** environ;

namespace {

// Counts the first instance's calls to come to the front.
class Activations {
 public:
  // The callback keeps a pointer to this object, so the object must outlive the instance that
  // holds it. The tests declare it first, which makes it the last to be destroyed.
  plat::SingleInstance::ActivateCallback Callback() {
    return [this] {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_count;
      m_cv.notify_all();
    };
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The count is a running total and is compared with >=, so a call that came before the wait is
    // not missed; WaitFor(2) means two calls since the start.
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_count >= count; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  int m_count = 0;
};

class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    // Lock files go below the test's private config folder.
    unsetenv("XDG_RUNTIME_DIR");
    // The test's own name is part of the instance name, so one test's lock files cannot affect
    // another.
    name = "kelvast-test-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string name;
};

TEST_F(SingleInstanceTest, SecondStartInTheSameProcessWakesTheFirst) {
  Activations calls;
  {
    plat::SingleInstance first(name, calls.Callback());
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(first.IsFirst());
    {
      // This block ends the second instance before the third starts, while the first lives on; a
      // second instance going away must not take the first one's lock or socket with it.
      plat::SingleInstance second(name, [] { FAIL() << "the second is never asked"; });
      EXPECT_FALSE(second.IsFirst());
      EXPECT_TRUE(second.ActivatedOther());
      EXPECT_TRUE(calls.WaitFor(1));
    }
    plat::SingleInstance third(name, [] {});
    EXPECT_FALSE(third.IsFirst());
    EXPECT_TRUE(calls.WaitFor(2));
  }
  // The first has ended: the next start is first again.
  plat::SingleInstance next(name, [] {});
  EXPECT_TRUE(next.IsFirst());
  EXPECT_TRUE(next.ok());
}

TEST_F(SingleInstanceTest, SecondStartInAnotherProcessWakesTheFirst) {
  Activations calls;
  plat::SingleInstance first(name, calls.Callback());
  ASSERT_TRUE(first.IsFirst());

  // The child gets this process's environment plus one entry. The array holds bare pointers, so
  // var must stay alive and unchanged until posix_spawn has returned.
  std::string var = std::string(kChildModeVar) + "=second:" + name;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(var.data());
  env.push_back(nullptr);
  std::string self = SelfPath();
  char* argv[] = {self.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // This code needs both answers from the child: not first, and the other instance reached. Being
  // first gives 11, and reaching nobody gives 12.
  EXPECT_EQ(WEXITSTATUS(status), kChildFoundFirst);
  EXPECT_TRUE(calls.WaitFor(1));
}

TEST_F(SingleInstanceTest, ALockWhoseSocketDoesNotAnswerIsTakenOver) {
  // A holder that keeps the lock but never answers (hung, or its socket is gone).
  const std::string folder = plat::SingleInstance::RunFolder();
  ASSERT_TRUE(plat::CreateDirectories(folder));
  int hung = ::open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(hung, 0);
  // An flock lock belongs to the open file, not to the process, so this one conflicts with the
  // lock attempt of an instance in the same process.
  ASSERT_EQ(::flock(hung, LOCK_EX | LOCK_NB), 0);

  Activations calls;
  plat::SingleInstance taker(name, calls.Callback(), 300);
  EXPECT_TRUE(taker.IsFirst());
  EXPECT_TRUE(taker.ok());
  // The new holder answers the next start.
  plat::SingleInstance later(name, [] {});
  // Being first after a takeover is not enough: the taker must also answer on a working socket, or
  // this start would take over in turn.
  EXPECT_FALSE(later.IsFirst());
  EXPECT_TRUE(calls.WaitFor(1));
  ::close(hung);
}

TEST_F(SingleInstanceTest, LeftoversOfAnEndedInstanceDoNotCount) {
  const std::string folder = plat::SingleInstance::RunFolder();
  ASSERT_TRUE(plat::CreateDirectories(folder));
  // A lock file nobody holds and a socket file nobody listens on.
  ::close(::open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT, 0600));
  ::close(::open((folder + "/" + name + ".sock").c_str(), O_RDWR | O_CREAT, 0600));
  // Closing the descriptors left no lock, and the .sock entry is a plain file that cannot accept a
  // connection, so the mere presence of either must not block a start.
  plat::SingleInstance instance(name, [] {});
  EXPECT_TRUE(instance.IsFirst());
  EXPECT_TRUE(instance.ok());
}

}  // namespace
