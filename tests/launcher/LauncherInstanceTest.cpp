// One launcher per user: a second Kelvast process ends at once and brings the first to the front.
#include <QTest>
#include <QTimer>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "CKelvastApp.h"
#include "LauncherFixture.h"

extern char** environ;

namespace {

using LauncherInstanceTest = LauncherFixture;

TEST_F(LauncherInstanceTest, SecondLaunchEndsAndBringsTheFirstToTheFront) {
  // The instance lock lives below the test's private configuration folder.
  unsetenv("XDG_RUNTIME_DIR");
  CKelvastApp app;
  int secondStatus = -1;
  bool secondEnded = false;
  bool fronted = false;

  // A timer of this scope, so it can never fire after the test (were the dialog never run).
  QTimer driver;
  driver.setSingleShot(true);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    const bool listed = QTest::qWaitFor([&] {
      return app.MainDialog() && app.MainDialog()->State() == CKelvastDlg::LAUNCH_WAIT_USER;
    }, 10000);
    if (!listed) {
      ADD_FAILURE() << "the first launcher did not list its ports";
      if (app.MainDialog()) app.MainDialog()->EndDialog(plat::IDOK);
      return;
    }
    std::string program = std::string(KELVAST_BIN_DIR) + "/Kelvast";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0) {
      secondEnded = QTest::qWaitFor([&] { return ::waitpid(pid, &secondStatus, WNOHANG) == pid; },
                                    10000);
      if (!secondEnded) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      fronted = QTest::qWaitFor([&] { return app.MainDialog()->FrontRequests() >= 1; }, 5000);
    }
    app.MainDialog()->EndDialog(plat::IDOK);
  });
  driver.start(0);
  EXPECT_FALSE(app.InitInstance());

  ASSERT_TRUE(secondEnded) << "the second launcher kept running";
  EXPECT_TRUE(WIFEXITED(secondStatus) && WEXITSTATUS(secondStatus) == 0);
  EXPECT_TRUE(fronted);
  EXPECT_EQ(app.ExitInstance(), 0);
}

}  // namespace
