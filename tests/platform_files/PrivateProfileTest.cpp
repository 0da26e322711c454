#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "BoundedCall.h"
#include "GatedWriters.h"
#include "TempFolder.h"
#include "profile/PrivateProfile.h"

namespace {

constexpr char kWriterVar[] = "KELVAST_PROFILE_WRITER";

// A writer process of the concurrency test: once the gate opens, it writes its own key twice.
struct ProfileWriterChild {
  ProfileWriterChild() {
    const std::optional<GatedWriter> writer = WaitAtGate(kWriterVar);
    if (!writer) return;
    const std::string key = "serial" + std::to_string(writer->index);
    const bool ok =
        plat::WritePrivateProfileString("CONTATORI", key.c_str(), "0", writer->file) &&
        plat::WritePrivateProfileString("CONTATORI", key.c_str(), std::to_string(writer->index).c_str(), writer->file);
    _exit(ok ? 0 : 1);
  }
} g_profileWriterChild;

// A language-file-like INI: byte-order mark, CRLF, a comment, duplicate keys and sections, a
// section with LF line ends, multibyte texts.
const std::string kSample =
    "\xEF\xBB\xBF; texts\r\n"
    "[Config]\r\n"
    "Name =  Value one  \r\n"
    "empty=\r\n"
    "quoted = \"  spaced  \"\r\n"
    "single='x'\r\n"
    "half=\"abc\r\n"
    "name=second\r\n"
    "num=12abc\r\n"
    "neg=-7\r\n"
    "hex=0x1F\r\n"
    "accents=\xC3\xA0\xC3\xA8\xC3\xAC\r\n"
    "\r\n"
    "[config]\r\n"
    "late=in the second section of that name\r\n"
    "[Other]\n"
    "name=other\n";

class PrivateProfileTest : public testing::Test {
 protected:
  void SetUp() override { dir.Write("sample.ini", kSample); }
  std::string Ini() const { return dir.File("sample.ini"); }
  TempFolder dir;
};

struct ReadCase {
  const char* section;
  const char* key;
  const char* def;
  size_t size;
  std::string expected;
};

TEST_F(PrivateProfileTest, ReadsWithWindowsRules) {
  const ReadCase cases[] = {
      {"Config", "Name", "d", 200, "Value one"},           // trimmed
      {"CONFIG", "NAME", "d", 200, "Value one"},           // names without regard to case
      {"Config", "empty", "d", 200, ""},                   // present but empty: not the default
      {"Config", "missing", "def  ", 200, "def"},          // default, trailing blanks gone
      {"Nowhere", "name", "d", 200, "d"},                  // missing section
      {"Config", "quoted", "", 200, "  spaced  "},         // enclosing quotes removed, inside kept
      {"Config", "single", "", 200, "x"},
      {"Config", "half", "", 200, "\"abc"},                // unmatched quote stays
      {"config", "late", "", 200, "in the second section of that name"},
      {"Other", "name", "", 200, "other"},                 // LF lines
      {"Config", "Name", "", 4, "Val"},                    // cut to size - 1
      {"Config", "Name", "", 1, ""},
      {"Config", "accents", "", 3, "\xC3\xA0\xC3\xA8"},    // two characters, four bytes
      {"Nowhere", "x", "abcdef", 4, "abc"},                // the default is cut too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::GetPrivateProfileString(c.section, c.key, c.def, c.size, Ini()), c.expected)
        << c.section << "/" << c.key << " size " << c.size;
  }
  EXPECT_EQ(plat::GetPrivateProfileString("Config", "name", "d", 200, dir.File("absent.ini")), "d");
}

TEST_F(PrivateProfileTest, BufferFormNeverSplitsACharacter) {
  char buf[6];
  std::memset(buf, 'X', sizeof buf);
  // Three characters of two bytes each do not fit in five bytes: two are copied.
  EXPECT_EQ(plat::GetPrivateProfileString("Config", "accents", "", buf, sizeof buf, Ini()), 4u);
  EXPECT_STREQ(buf, "\xC3\xA0\xC3\xA8");

  char names[64];
  const uint32_t n = plat::GetPrivateProfileString(nullptr, nullptr, "", names, sizeof names, Ini());
  EXPECT_EQ(std::string(names, n), std::string("Config\0Other\0", 13));
  EXPECT_EQ(names[n], '\0');
}

TEST_F(PrivateProfileTest, ReadsIntegersFromLeadingDigits) {
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "num", 5, Ini()), 12);
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "neg", 5, Ini()), -7);
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "hex", 5, Ini()), 31);
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "name", 5, Ini()), 0);  // no digits
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "missing", 5, Ini()), 5);
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "empty", 5, Ini()), 5);
  EXPECT_EQ(plat::GetPrivateProfileInt("Config", "num", 5, dir.File("absent.ini")), 5);
}

TEST_F(PrivateProfileTest, ListsTheEntriesOfASection) {
  auto entries = plat::GetPrivateProfileSection("CONFIG", Ini());
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>("Name", "Value one")));
  EXPECT_EQ(entries.back().first, "late");
  for (const auto& e : entries) EXPECT_NE(e.second, "second");  // first of a key wins
}

TEST_F(PrivateProfileTest, ChangingAKeyKeepsEveryOtherByte) {
  ASSERT_TRUE(plat::WritePrivateProfileString("config", "NAME", "new", Ini()));
  std::string expected = kSample;
  expected.replace(expected.find("Name =  Value one  "), 19, "Name=new");
  EXPECT_EQ(dir.Read("sample.ini"), expected);
}

TEST_F(PrivateProfileTest, NewKeysAndSectionsTakeTheDominantLineEnd) {
  ASSERT_TRUE(plat::WritePrivateProfileString("Config", "added", "1", Ini()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Fresh", "k", "v", Ini()));
  std::string expected = kSample;
  // After the last entry of the first [Config], before its blank line.
  expected.insert(expected.find("\r\n\r\n[config]") + 2, "added=1\r\n");
  expected += "\r\n[Fresh]\r\nk=v\r\n";
  EXPECT_EQ(dir.Read("sample.ini"), expected);

  dir.Write("lf.ini", "[A]\nx=1\n[B]\ny=2");  // LF file, last line without end
  ASSERT_TRUE(plat::WritePrivateProfileString("A", "z", "3", dir.File("lf.ini")));
  ASSERT_TRUE(plat::WritePrivateProfileString("B", "w", "4", dir.File("lf.ini")));
  EXPECT_EQ(dir.Read("lf.ini"), "[A]\nx=1\nz=3\n[B]\ny=2\nw=4\n");
}

TEST_F(PrivateProfileTest, WriteCreatesAFileWithCrlf) {
  ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "lingua", "TED", dir.File("new.ini")));
  EXPECT_EQ(dir.Read("new.ini"), "[CONFIGURAZIONE]\r\nlingua=TED\r\n");
  EXPECT_EQ(plat::GetPrivateProfileString("configurazione", "LINGUA", "", 200, dir.File("new.ini")), "TED");
}

TEST_F(PrivateProfileTest, DeletesKeysAndSections) {
  dir.Write("d.ini", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("a", "X", nullptr, dir.File("d.ini")));
  EXPECT_EQ(dir.Read("d.ini"), "[A]\r\ny=2\r\n[B]\r\nz=3\r\n");
  ASSERT_TRUE(plat::WritePrivateProfileString("A", nullptr, nullptr, dir.File("d.ini")));
  EXPECT_EQ(dir.Read("d.ini"), "[B]\r\nz=3\r\n");
  EXPECT_TRUE(plat::WritePrivateProfileString("Gone", "k", nullptr, dir.File("d.ini")));
  EXPECT_EQ(dir.Read("d.ini"), "[B]\r\nz=3\r\n");
}

TEST_F(PrivateProfileTest, RefusesTextsThatWouldAddLines) {
  EXPECT_FALSE(plat::WritePrivateProfileString("Config", "Name", "a\r\n[Evil]\r\nx=1", Ini()));
  EXPECT_FALSE(plat::WritePrivateProfileString("Config", "a=b", "1", Ini()));
  EXPECT_FALSE(plat::WritePrivateProfileString("Con]fig", "k", "1", Ini()));
  EXPECT_EQ(dir.Read("sample.ini"), kSample);
}

TEST_F(PrivateProfileTest, FileNameMatchesWithoutRegardToCase) {
  dir.Write("zyl.ini", "[CONFIGURAZIONE]\r\nporta_com=COM3\r\n");
  EXPECT_EQ(plat::GetPrivateProfileString("CONFIGURAZIONE", "porta_com", "", 200, dir.File("ZYL.INI")), "COM3");
  ASSERT_TRUE(plat::WritePrivateProfileString("CONFIGURAZIONE", "porta_com", "COM4", dir.File("ZYL.INI")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("ZYL.INI")));
  EXPECT_EQ(dir.Read("zyl.ini"), "[CONFIGURAZIONE]\r\nporta_com=COM4\r\n");
}

// A FIFO in place of the configuration file (or a language file: the same reading) gives the
// defaults at once, as a missing file does; a write is refused and leaves the FIFO alone.
TEST(PrivateProfileFifoTest, FifoAnswersWithDefaultsAtOnceAndIsNeverWritten) {
  TempFolder dir;
  const std::string fifo = dir.File("zyl.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string file = dir.File("ZYL.INI");  // found whatever the case, as the programs ask
  bool finished = false;
  EXPECT_EQ(CallBounded(fifo, [&] {
    return plat::GetPrivateProfileString("CONFIGURAZIONE", "lingua", "()----()", 200, file);
  }, finished), "()----()");
  EXPECT_TRUE(finished);
  EXPECT_EQ(CallBounded(fifo, [&] { return plat::GetPrivateProfileInt("CONFIGURAZIONE", "BAUDRATE", 9600, file); },
                        finished), 9600);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(CallBounded(fifo, [&] { return plat::GetPrivateProfileSectionNames(file); }, finished).empty());
  EXPECT_TRUE(finished);
  const auto [written, error] = CallBounded(fifo, [&] {
    const bool ok = plat::WritePrivateProfileString("CONFIGURAZIONE", "lingua", "ING", file);
    return std::make_pair(ok, errno);
  }, finished);
  EXPECT_TRUE(finished);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, EINVAL);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_FALSE(std::filesystem::exists(dir.File("ZYL.INI")));
}

// Twenty processes each write their own key into one file at once (as two terminals in one
// program folder save their counters): every round keeps every key and the lines already there.
TEST(PrivateProfileProcessesTest, TwentyWritersAtOnceKeepEveryKey) {
  constexpr int kWriters = 20;
  constexpr int kRounds = 4;
  TempFolder dir;
  const std::string ini = dir.File("Tarvion.ITA");
  const std::string gate = dir.File("gate");
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    dir.Write("Tarvion.ITA", "[CONTATORI]\r\nlotto=41\r\n[ERRORI]\r\ns13=Errore\r\n");
    ASSERT_NO_FATAL_FAILURE(RunGatedWriters(kWriterVar, ini, gate, kWriters));
    const auto entries = plat::GetPrivateProfileSection("CONTATORI", ini);
    EXPECT_EQ(entries.size(), 1u + kWriters);
    for (int i = 0; i < kWriters; ++i) {
      const std::string key = "serial" + std::to_string(i);
      EXPECT_EQ(plat::GetPrivateProfileString("CONTATORI", key.c_str(), "lost", 20, ini), std::to_string(i));
    }
    EXPECT_EQ(plat::GetPrivateProfileString("CONTATORI", "lotto", "", 20, ini), "41");
    EXPECT_EQ(plat::GetPrivateProfileString("ERRORI", "s13", "", 20, ini), "Errore");
  }
}

}  // namespace
