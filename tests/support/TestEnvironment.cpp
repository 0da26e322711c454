#include "TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kelvast_test {
namespace {
std::string g_configHome;
}

void PrepareEnvironment() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char pattern[] = "/tmp/kelvast-test-XXXXXX";
  if (char* dir = mkdtemp(pattern)) {
    g_configHome = dir;
    setenv("XDG_CONFIG_HOME", dir, 1);
  }
  // A port map from the user's own configuration must never leak into a test.
  if (!std::getenv("KELVAST_PORTS")) {
    std::string ports = g_configHome + "/no-ports";
    setenv("KELVAST_PORTS", ports.c_str(), 1);
  }
}

void CleanUpEnvironment() {
  if (g_configHome.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_configHome, ec);
}
}  // namespace kelvast_test
