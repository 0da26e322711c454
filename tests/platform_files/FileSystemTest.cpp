#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "BoundedCall.h"
#include "TempFolder.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"

namespace {

namespace fs = std::filesystem;

size_t EntriesIn(const std::string& folder) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(FileSystemTest, ResolvesNamesWithoutRegardToCase) {
  TempFolder dir;
  dir.Write("ZylS.ini", "a");
  dir.Write("Tarvion.TED", "b");
  dir.Write("both.ini", "lower");
  dir.Write("BOTH.INI", "upper");
  const struct {
    const char* name;
    const char* resolved;
  } cases[] = {
      {"ZYLS.INI", "ZylS.ini"},     {"zyls.ini", "ZylS.ini"},   {"ZylS.ini", "ZylS.ini"},
      {"Tarvion.ted", "Tarvion.TED"}, {"missing.INI", "missing.INI"},  // not there: the name as given
      // Two spellings on disk: one file for every spelling asked for (the first in byte order).
      {"Both.Ini", "BOTH.INI"},     {"both.ini", "BOTH.INI"},   {"BOTH.INI", "BOTH.INI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::ResolveFileName(dir.path(), c.name), dir.File(c.resolved)) << c.name;
  }
  EXPECT_EQ(plat::ResolvePath(dir.File("ZYLS.INI")), dir.File("ZylS.ini"));
}

TEST(FileSystemTest, AtomicWriteReplacesWholeOrNothing) {
  TempFolder dir;
  const std::string file = dir.File("report.txt");
  ASSERT_TRUE(plat::WriteFileAtomic(file, "first"));
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(plat::WriteFileAtomic(file, "second"));
  EXPECT_EQ(dir.Read("report.txt"), "second");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A link is followed: the target gets the content, the link stays a link.
  fs::create_symlink(file, dir.File("link.txt"));
  ASSERT_TRUE(plat::WriteFileAtomic(dir.File("link.txt"), "via link"));
  EXPECT_TRUE(fs::is_symlink(dir.File("link.txt")));
  EXPECT_EQ(dir.Read("report.txt"), "via link");

  // A write that cannot complete (file size limit) leaves the old content and no temporary file.
  const size_t before = EntriesIn(dir.path());
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = plat::WriteFileAtomic(file, std::string(5000, 'x'));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(dir.Read("report.txt"), "via link");
  EXPECT_EQ(EntriesIn(dir.path()), before);

  EXPECT_FALSE(plat::WriteFileAtomic(dir.File("no/such/folder/x"), "x"));
}

TEST(FileSystemTest, ConcurrentAppendsKeepRecordsWhole) {
  TempFolder dir;
  const std::string file = dir.File("log.txt");
  const std::string records[] = {std::string(3000, 'a') + "\n", std::string(3000, 'b') + "\n",
                                 std::string(3000, 'c') + "\n", std::string(3000, 'd') + "\n"};
  std::vector<std::thread> threads;
  for (const auto& r : records) {
    threads.emplace_back([&file, &r] {
      for (int i = 0; i < 50; ++i) ASSERT_TRUE(plat::AppendRecord(file, r));
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::string> lines;
  ASSERT_TRUE(plat::ReadTextLines(file, lines));
  ASSERT_EQ(lines.size(), 200u);
  for (const auto& l : lines) {
    ASSERT_EQ(l.size(), 3000u);
    EXPECT_EQ(l.find_first_not_of(l[0]), std::string::npos);
  }
}

TEST(FileSystemTest, TextLinesReadEitherEndAndWriteCrlf) {
  EXPECT_EQ(plat::SplitTextLines("[CONFIGURAZIONE]\r\nlingua=2\nporta_com=COM3:"),
            (std::vector<std::string>{"[CONFIGURAZIONE]", "lingua=2", "porta_com=COM3:"}));
  EXPECT_EQ(plat::SplitTextLines("a\r\n\r\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(plat::SplitTextLines("").empty());

  TempFolder dir;
  ASSERT_TRUE(plat::WriteTextLines(dir.File("ZylS.ini"), {"[CONFIGURAZIONE]", "lingua=1", "porta_com=COM1"}));
  EXPECT_EQ(dir.Read("ZylS.ini"), "[CONFIGURAZIONE]\r\nlingua=1\r\nporta_com=COM1\r\n");
  std::vector<std::string> lines{"stale"};
  EXPECT_FALSE(plat::ReadTextLines(dir.File("absent"), lines));
  EXPECT_TRUE(lines.empty());
}

TEST(FileSystemTest, FoldersAndPaths) {
  TempFolder dir;
  EXPECT_TRUE(plat::CreateDirectories(dir.File("a/b/c")));
  EXPECT_TRUE(plat::IsDirectory(dir.File("a/b/c")));
  dir.Write("plain", "x");
  EXPECT_FALSE(plat::CreateDirectories(dir.File("plain/sub")));

  EXPECT_EQ(plat::ExeFolder(), fs::read_symlink("/proc/self/exe").parent_path().string());
  EXPECT_EQ(plat::ProgramFolder(), plat::ExeFolder());
  plat::SetProgramFolder(dir.path() + "/");
  EXPECT_EQ(plat::ProgramFolder(), dir.path());
  plat::SetProgramFolder("");

  EXPECT_EQ(plat::JoinPath("/opt/kelvast/", "ZYL.INI"), "/opt/kelvast/ZYL.INI");
  EXPECT_EQ(plat::JoinPath("/opt/kelvast", "/abs"), "/abs");
  EXPECT_EQ(plat::DirName("/opt/kelvast/Tarvion"), "/opt/kelvast");
  EXPECT_EQ(plat::BaseName("/opt/kelvast/Tarvion"), "Tarvion");
}

// A file nobody may write (mode 0444) stays byte for byte, whoever runs the program (root too),
// whichever way it is written; the refusal says why.
TEST(FileSystemTest, ReadOnlyFileIsNeverReplaced) {
  TempFolder dir;
  const std::string before = "[CONFIGURAZIONE]\r\nlingua=2\r\nporta_com=COM3\r\n";
  const struct {
    const char* name;
    std::function<bool(const std::string&)> write;
  } writers[] = {
      {"whole file", [](const std::string& f) { return plat::WriteFileAtomic(f, "x"); }},
      {"text lines", [](const std::string& f) { return plat::WriteTextLines(f, {"[CONFIGURAZIONE]"}); }},
      {"profile key",
       [](const std::string& f) { return plat::WritePrivateProfileString("CONFIGURAZIONE", "porta_com", "COM4", f); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.name);
    dir.Write("ZylS.ini", before);
    ASSERT_EQ(::chmod(dir.File("ZylS.ini").c_str(), 0444), 0);
    errno = 0;
    EXPECT_FALSE(w.write(dir.File("ZylS.ini")));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(dir.Read("ZylS.ini"), before);
    EXPECT_EQ(fs::status(dir.File("ZylS.ini")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
    ::chmod(dir.File("ZylS.ini").c_str(), 0644);
    EXPECT_TRUE(w.write(dir.File("ZylS.ini")));  // writable again: written
  }
}

// What kept a write from happening reaches the caller, so that a refusal can name it: the file's
// own permission, its folder's (a folder without any write permission bit takes no new file, root
// included, as a file without one is never replaced), a full disk, something else in the place.
// Nothing is changed and no file is left behind.
TEST(FileSystemTest, RefusedWritesSayWhatRefusedThem) {
  using plat::WriteFault;
  struct Case {
    const char* what;
    mode_t fileMode, folderMode;
    bool fifo;
    rlim_t sizeLimit;  // 0: none
    WriteFault atomic, append, appendNew;
  };
  const Case cases[] = {
      {"read-only file", 0444, 0755, false, 0, WriteFault::FileReadOnly, WriteFault::FileReadOnly, WriteFault::None},
      {"read-only folder", 0644, 0555, false, 0, WriteFault::FolderReadOnly, WriteFault::None,
       WriteFault::FolderReadOnly},
      {"full disk", 0644, 0755, false, 100, WriteFault::NoRoom, WriteFault::NoRoom, WriteFault::NoRoom},
      {"fifo", 0644, 0755, true, 0, WriteFault::NotAFile, WriteFault::NotAFile, WriteFault::None},
  };
  const std::string before = "[LOTTO]\r\ns300=45\r\n";
  const std::string big(5000, 'x');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string file = dir.File("Tarvion.ITA");
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      dir.Write("Tarvion.ITA", before);
      ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), c.folderMode), 0);
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit) {
      struct rlimit small = old;
      small.rlim_cur = c.sizeLimit;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    WriteFault atomic = WriteFault::None, append = WriteFault::None, appendNew = WriteFault::None;
    const bool replaced = plat::WriteFileAtomic(file, big, 0666, &atomic);
    const bool appended = plat::AppendRecord(file, big, &append);
    const bool created = plat::AppendRecord(dir.File("RT04501.TXT"), big, &appendNew);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(atomic, c.atomic);
    EXPECT_EQ(appended, c.append == WriteFault::None);
    EXPECT_EQ(append, c.append);
    EXPECT_EQ(created, c.appendNew == WriteFault::None);
    EXPECT_EQ(appendNew, c.appendNew);
    if (!c.fifo) {
      EXPECT_EQ(dir.Read("Tarvion.ITA"), appended ? before + big : before);
    }
    EXPECT_EQ(EntriesIn(dir.path()), created ? 2u : 1u);
  }
}

// A writer killed mid-write leaves its temporary behind; the next successful write of that file
// removes it, but not a temporary a live writer holds, nor those of other files.
TEST(FileSystemTest, NextWriteRemovesStaleTemporariesOnly) {
  TempFolder dir;
  dir.Write("ZYL.INI", "[CONFIGURAZIONE]\r\n");
  dir.Write(".ZYL.INI.Ab3xYz", std::string(4096, 'p'));  // its writer died
  dir.Write(".ZYL.INI.q9W2e1", "partial");                // its writer is still writing
  dir.Write(".Tarvion.ITA.Ab3xYz", "other file's");
  dir.Write(".ZYL.INI.bak", "not a temporary");
  const int live = ::open(dir.File(".ZYL.INI.q9W2e1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "lingua", "2", dir.File("ZYL.INI")));
  EXPECT_FALSE(fs::exists(dir.File(".ZYL.INI.Ab3xYz")));
  EXPECT_TRUE(fs::exists(dir.File(".ZYL.INI.q9W2e1")));
  EXPECT_TRUE(fs::exists(dir.File(".Tarvion.ITA.Ab3xYz")));
  EXPECT_TRUE(fs::exists(dir.File(".ZYL.INI.bak")));

  ::close(live);  // that writer is gone now too
  ASSERT_TRUE(plat::WriteFileAtomic(dir.File("ZYL.INI"), "[CONFIGURAZIONE]\r\nlingua=3\r\n"));
  EXPECT_FALSE(fs::exists(dir.File(".ZYL.INI.q9W2e1")));
  EXPECT_EQ(EntriesIn(dir.path()), 3u);
}

// A FIFO, a folder or a device where a file is expected is refused at once, by every reader and
// writer of files, and stays what it was: nothing waits for a FIFO's other end, nothing replaces
// it by a file.
TEST(FileSystemTest, WhatIsNoRegularFileIsRefusedAtOnce) {
  TempFolder dir;
  const std::string fifo = dir.File("ZYL.INI");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir.File("link.ini"));
  fs::create_directory(dir.File("folder.ini"));
  fs::create_symlink("/dev/null", dir.File("null.ini"));
  const struct {
    const char* name;
    int error;
    bool write;  // the writers are tried too (never on the device)
  } cases[] = {
      {"ZYL.INI", EINVAL, true}, {"link.ini", EINVAL, true}, {"folder.ini", EISDIR, true}, {"null.ini", EINVAL, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    bool finished = false;
    const auto [read, readError] = CallBounded(fifo, [&] {
      std::string data = "old";
      const bool ok = plat::ReadWholeFile(path, data);
      return std::make_pair(ok && data.empty(), errno);
    }, finished);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(read);
    EXPECT_EQ(readError, c.error);
    std::vector<std::string> lines;
    EXPECT_FALSE(CallBounded(fifo, [&] { return plat::ReadTextLines(path, lines); }, finished));
    EXPECT_TRUE(finished);
    if (!c.write) continue;
    EXPECT_FALSE(CallBounded(fifo, [&] { return plat::WriteFileAtomic(path, "x"); }, finished));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(CallBounded(fifo, [&] { return plat::AppendRecord(path, "x"); }, finished));
    EXPECT_TRUE(finished);
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.File("link.ini"))));
  EXPECT_TRUE(fs::is_directory(dir.File("folder.ini")));
  EXPECT_EQ(EntriesIn(dir.path()), 4u);  // no temporary left either
}

}  // namespace
