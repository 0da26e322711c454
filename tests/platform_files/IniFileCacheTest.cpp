// Lookups in INI files that were read before: an unchanged file is not parsed again, and no change
// to a file is ever missed, however it is made and however soon after the last read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "profile/IniFileCache.h"
#include "profile/PrivateProfile.h"

namespace {

// `head`, the number and `tail` joined by appending (GCC 12's restrict check misreads a literal
// plus a temporary string at -O2 and above).
std::string Numbered(const char* head, int n, const char* tail = "") {
  std::string text = head;
  text += std::to_string(n);
  text += tail;
  return text;
}

std::string Read(const std::string& file) { return plat::GetPrivateProfileString("A", "k", "(none)", 64, file); }

// Overwrites the file's bytes in place: same inode, same size.
void OverwriteInPlace(const std::string& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

timespec ModifiedAt(const std::string& file) {
  struct stat st {};
  ::stat(file.c_str(), &st);
  return st.st_mtim;
}

void SetModifiedAt(const std::string& file, const timespec& at) {
  const timespec times[2] = {{0, UTIME_OMIT}, at};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST(IniFileCacheTest, UnchangedFileIsParsedOnce) {
  TempFolder dir;
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {  // more files than are kept
    files.push_back(dir.File(Numbered("f", i, ".ini")));
    dir.Write(Numbered("f", i, ".ini"), Numbered("[A]\r\nk=", i, "\r\n"));
  }
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Read(files[i]), std::to_string(i));
  }
  const auto first = plat::IniFileCache::Get(files[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(plat::IniFileCache::Get(files[0]), first);

  ASSERT_TRUE(plat::WritePrivateProfileString("A", "k", "changed", files[0]));
  EXPECT_NE(plat::IniFileCache::Get(files[0]), first);
  EXPECT_EQ(Read(files[0]), "changed");
  ASSERT_EQ(std::remove(files[0].c_str()), 0);
  EXPECT_EQ(Read(files[0]), "(none)");
}

// Rewrites within one tick of the file system's clock leave size and times as they were: the
// bytes of such a recent file are looked at again.
TEST(IniFileCacheTest, QuickRewritesInPlaceAreAlwaysSeen) {
  TempFolder dir;
  const std::string file = dir.File("quick.ini");
  dir.Write("quick.ini", "[A]\nk=000\n");
  for (int i = 0; i < 200; ++i) {
    char value[4];
    std::snprintf(value, sizeof value, "%03d", i);
    OverwriteInPlace(file, std::string("[A]\nk=") + value + "\n");
    ASSERT_EQ(Read(file), value) << "rewrite " << i;
  }
}

// Once a file's times lie in the past, its stamp stands for its bytes: a rewrite in place that
// puts the modification time back still changes the change time, a replacement by rename the
// inode.
TEST(IniFileCacheTest, SettledFileChangesAreSeen) {
  TempFolder dir;
  const std::string inPlace = dir.File("inplace.ini");
  const std::string renamed = dir.File("renamed.ini");
  dir.Write("inplace.ini", "[A]\nk=old\n");
  dir.Write("renamed.ini", "[A]\nk=old\n");
  const auto settledAt = std::chrono::steady_clock::now() + std::chrono::nanoseconds(plat::IniFileCache::kSettledNs) +
                         std::chrono::milliseconds(300);
  while (std::chrono::steady_clock::now() < settledAt) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(Read(inPlace), "old");
  ASSERT_EQ(Read(renamed), "old");
  const auto parsed = plat::IniFileCache::Get(inPlace);
  EXPECT_EQ(plat::IniFileCache::Get(inPlace), parsed);

  const timespec before = ModifiedAt(inPlace);
  OverwriteInPlace(inPlace, "[A]\nk=new\n");
  SetModifiedAt(inPlace, before);
  EXPECT_EQ(Read(inPlace), "new");

  const timespec renamedBefore = ModifiedAt(renamed);
  dir.Write("renamed.new", "[A]\nk=new\n");
  SetModifiedAt(dir.File("renamed.new"), renamedBefore);
  ASSERT_EQ(std::rename(dir.File("renamed.new").c_str(), renamed.c_str()), 0);
  EXPECT_EQ(Read(renamed), "new");
}

// Readers on several threads while the file is rewritten: each reads one whole version.
TEST(IniFileCacheTest, ThreadsReadWhileTheFileIsRewritten) {
  TempFolder dir;
  const std::string file = dir.File("shared.ini");
  dir.Write("shared.ini", "[A]\r\nk=v0\r\nother=kept\r\n");
  std::atomic<bool> writing{true};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&] {
      while (writing) {
        const std::string v = Read(file);
        if (v.size() < 2 || v[0] != 'v' || plat::GetPrivateProfileString("A", "other", "", 16, file) != "kept") ++bad;
      }
    });
  }
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(plat::WritePrivateProfileString("A", "k", Numbered("v", i).c_str(), file));
  writing = false;
  for (auto& r : readers) r.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(Read(file), "v40");
}

}  // namespace
