#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "BoundedCall.h"
#include "GatedWriters.h"
#include "TempFolder.h"
#include "registry/RegistryStore.h"

namespace {

constexpr char kChildVar[] = "KELVAST_REGISTRY_WRITER";
constexpr int kWriters = 5;
constexpr int kRounds = 20;
const std::string kKey = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Param";

// A writer started by the concurrency test: once the gate opens, it writes its own values.
struct WriterChild {
  WriterChild() {
    const std::optional<GatedWriter> writer = WaitAtGate(kChildVar);
    if (!writer) return;
    plat::RegistryStore reg(writer->file);
    const std::string index = std::to_string(writer->index);
    bool ok = true;
    for (int round = 1; round <= kRounds; ++round) {
      ok = ok && reg.SetDword(kKey, "Count" + index, static_cast<uint32_t>(round));
    }
    ok = ok && reg.SetString(kKey, "Writer" + index, "done " + index);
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
  ASSERT_NO_FATAL_FAILURE(RunGatedWriters(kChildVar, reg.path(), dir.File("gate"), kWriters));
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

// A FIFO in place of the store reads as a store that cannot be read, at once, and every change is
// refused without touching it.
TEST_F(RegistryStoreTest, FifoInPlaceOfTheStoreIsRefusedAtOnce) {
  ASSERT_TRUE(std::filesystem::create_directories(dir.File("kelvast")));
  ASSERT_EQ(::mkfifo(reg.path().c_str(), 0600), 0);
  bool finished = false;
  const struct {
    const char* what;
    std::function<bool()> call;  // true when it answered as it should
  } calls[] = {
      {"GetDword", [&] { return !reg.GetDword(kKey, "StartMessage"); }},
      {"KeyExists", [&] { return !reg.KeyExists(kKey); }},
      {"EnumValues", [&] { return reg.EnumValues(kKey).empty(); }},
      {"IsReadable", [&] { return !reg.IsReadable(); }},
      {"SetDword", [&] { return !reg.SetDword(kKey, "StartMessage", 1); }},
      {"DeleteValue", [&] { return !reg.DeleteValue(kKey, "StartMessage"); }},
      {"DeleteKey", [&] { return !reg.DeleteKey(kKey); }},
  };
  for (const auto& c : calls) {
    EXPECT_TRUE(CallBounded(reg.path(), c.call, finished)) << c.what;
    EXPECT_TRUE(finished) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(reg.path()));
}

}  // namespace
