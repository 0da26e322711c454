#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempFolder.h"
#include "registry/RegistryStore.h"

extern char** environ;

namespace {

constexpr char kChildVar[] = "KELVAST_REGISTRY_WRITER";
constexpr int kWriters = 5;
constexpr int kRounds = 20;
const std::string kKey = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Param";

// A writer started by the concurrency test: "<store>|<gate>|<index>". It waits at the gate (a
// shared flock the test holds exclusively until every writer runs), then writes its own values.
struct WriterChild {
  WriterChild() {
    const char* spec = std::getenv(kChildVar);
    if (!spec) return;
    std::string s = spec;
    const size_t a = s.find('|'), b = s.rfind('|');
    const std::string store = s.substr(0, a), gate = s.substr(a + 1, b - a - 1);
    const int index = std::atoi(s.c_str() + b + 1);
    int gateFd = ::open(gate.c_str(), O_RDONLY | O_CLOEXEC);
    if (gateFd < 0 || ::flock(gateFd, LOCK_SH) != 0) _exit(3);
    plat::RegistryStore reg(store);
    bool ok = true;
    for (int round = 1; round <= kRounds; ++round) {
      ok = ok && reg.SetDword(kKey, "Count" + std::to_string(index), static_cast<uint32_t>(round));
    }
    ok = ok && reg.SetString(kKey, "Writer" + std::to_string(index), "done " + std::to_string(index));
    _exit(ok ? 0 : 1);
  }
} g_writerChild;

class RegistryStoreTest : public testing::Test {
 protected:
  TempFolder dir;
  plat::RegistryStore reg{dir.File("kelvast/registry.ini")};
};

TEST_F(RegistryStoreTest, KeepsDwordsAndStringsOfAnyText) {
  EXPECT_FALSE(reg.GetDword(kKey, "StartMessage"));
  ASSERT_TRUE(reg.SetDword(kKey, "StartMessage", 1));
  const std::string odd = "line one\nline \"two\"\\ [x]=y\r\t ";
  ASSERT_TRUE(reg.SetString(kKey, "Text", odd));
  ASSERT_TRUE(reg.SetDword(kKey, "Big", 0xFFFFFFFFu));

  // Key paths and value names match without regard to case; the long root name is the same key.
  plat::RegistryStore again(reg.path());
  EXPECT_EQ(again.GetDword("hkey_current_user\\software\\brunvelt kelvast\\TARVION\\param\\", "startmessage"), 1u);
  EXPECT_EQ(again.GetString(kKey, "text"), odd);
  EXPECT_EQ(again.GetDword(kKey, "Big"), 0xFFFFFFFFu);
  EXPECT_FALSE(again.GetString(kKey, "StartMessage"));  // a dword is not a string

  ASSERT_TRUE(reg.SetDword(kKey, "STARTMESSAGE", 0));
  const auto values = reg.EnumValues(kKey);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "StartMessage");
  EXPECT_EQ(values[0].type, plat::RegistryStore::Type::Dword);
  EXPECT_EQ(values[0].dword, 0u);
  EXPECT_EQ(values[1].type, plat::RegistryStore::Type::String);

  EXPECT_FALSE(reg.SetDword(kKey, "a=b", 1));
  EXPECT_FALSE(reg.SetDword(kKey, "", 1));

  // A key the file cannot hold is refused by every write, and nothing of it reaches the file.
  const auto before = reg.EnumSubKeys("HKCU");
  for (const std::string key : {"HKCU\\Odd]Key", "HKCU\\Two\nLines", "HKCU\\Cr\rKey", "\\\\"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(reg.SetDword(key, "Name", 1));
    EXPECT_FALSE(reg.SetString(key, "Name", "x"));
    EXPECT_FALSE(reg.CreateKey(key));
  }
  EXPECT_EQ(reg.EnumSubKeys("HKCU"), before);
}

TEST_F(RegistryStoreTest, DeletesValuesAndKeysWithTheirSubkeys) {
  const std::string clsid = "HKCU\\Software\\Classes\\CLSID\\{1234}";
  EXPECT_FALSE(reg.SetString(clsid, "", "x"));  // a value needs a name
  ASSERT_TRUE(reg.SetString(clsid + "\\InprocServer32", "Path", "/opt/Redmark.ocx"));
  ASSERT_TRUE(reg.SetString(clsid + "\\ProgID", "Name", "REDMARK.RedmarkCtrl.1"));
  ASSERT_TRUE(reg.SetString(clsid + "0", "Name", "sibling with a longer name"));
  ASSERT_TRUE(reg.CreateKey("HKCU\\Software\\Empty"));
  EXPECT_TRUE(reg.KeyExists("HKCU\\Software\\Empty"));
  EXPECT_TRUE(reg.KeyExists(clsid));

  EXPECT_EQ(reg.EnumSubKeys(clsid), (std::vector<std::string>{"InprocServer32", "ProgID"}));
  EXPECT_TRUE(reg.DeleteValue(clsid + "\\ProgID", "name"));
  EXPECT_FALSE(reg.DeleteValue(clsid + "\\ProgID", "name"));

  EXPECT_TRUE(reg.DeleteKey(clsid));
  EXPECT_FALSE(reg.KeyExists(clsid));
  EXPECT_FALSE(reg.GetString(clsid + "\\InprocServer32", "Path"));
  EXPECT_EQ(reg.GetString(clsid + "0", "Name"), "sibling with a longer name");
  EXPECT_FALSE(reg.DeleteKey(clsid));
}

TEST_F(RegistryStoreTest, DefaultStoreLiesInTheUsersConfigFolder) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(xdg, nullptr);
  EXPECT_EQ(plat::RegistryStore::DefaultPath(), std::string(xdg) + "/kelvast/registry.ini");
  EXPECT_EQ(plat::RegistryStore::AppKey("BRUNVELT Kelvast", "Tarvion", "Param"), kKey);
}

TEST_F(RegistryStoreTest, FiveProcessesWritingAtOnceLoseNothing) {
  ASSERT_TRUE(reg.SetDword(kKey, "Before", 7));
  const std::string gate = dir.File("gate");
  int gateFd = ::open(gate.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(gateFd, 0);
  ASSERT_EQ(::flock(gateFd, LOCK_EX), 0);

  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    std::string var = std::string(kChildVar) + "=" + reg.path() + "|" + gate + "|" + std::to_string(i);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(var.data());
    env.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()), 0);
    pids.push_back(pid);
  }
  ::close(gateFd);  // opens the gate for all writers at once

  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(reg.GetDword(kKey, "Before"), 7u);
  for (int i = 0; i < kWriters; ++i) {
    EXPECT_EQ(reg.GetDword(kKey, "Count" + std::to_string(i)), static_cast<uint32_t>(kRounds)) << i;
    EXPECT_EQ(reg.GetString(kKey, "Writer" + std::to_string(i)), "done " + std::to_string(i));
  }
  EXPECT_EQ(reg.EnumValues(kKey).size(), 1u + 2u * kWriters);
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// The store holds the access digests: what it creates is the user's alone, and a store an earlier
// version left readable by others is closed to them by its next change.
TEST_F(RegistryStoreTest, StoreIsReadableByTheUserAlone) {
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(reg.SetString(kKey, "Word1", "digest"));
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.File("kelvast")), 0700u);
  EXPECT_EQ(ModeOf(reg.path()), 0600u);
  EXPECT_EQ(ModeOf(reg.path() + ".lock"), 0600u);

  ASSERT_EQ(::chmod(reg.path().c_str(), 0644), 0);
  ASSERT_TRUE(reg.SetDword(kKey, "Count", 1));
  EXPECT_EQ(ModeOf(reg.path()), 0600u);
  EXPECT_EQ(reg.GetString(kKey, "Word1"), "digest");
}

}  // namespace
