// A program folder kept across releases: the build step (update-kept-files, run as the build runs
// it) brings its language files and ZYL.INI up to the shipped ones and keeps what the folder has
// made its own. The folder of the first test holds the five language files of an earlier release
// (old-release/), in which a lot is in progress.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <utility>
#include <vector>

#include "LotStateFile.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/IniDocument.h"
#include "profile/PrivateProfile.h"

namespace {

const char* const kCodes[] = {"ITA", "ING", "FRA", "TED", "SPA"};

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(plat::ReadWholeFile(path, bytes)) << path;
  return bytes;
}

std::string Shipped(const std::string& name) { return std::string(KELVAST_TERMINAL_RESOURCES) + "/" + name; }

class KeptFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
  void TearDown() override { g_languageFile.clear(); }

  std::string Folder() const { return m_folder.path().toStdString(); }
  std::string PathOf(const std::string& name) const { return Folder() + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    ASSERT_TRUE(plat::WriteFileAtomic(PathOf(name), bytes)) << name;
  }
  void CopyOldRelease(const std::string& code, const std::string& asName) const {
    Write(asName, ReadBytes(std::string(KELVAST_OLD_RELEASE) + "/Tarvion." + code));
  }

  struct Output {
    int exitCode = -1;
    std::string text;
  };
  // The build's step over the folder, with the shipped files given (all six by default).
  Output BuildStep(std::vector<std::string> shipped = {}) const {
    if (shipped.empty()) {
      for (const char* code : kCodes) shipped.push_back(Shipped(std::string("Tarvion.") + code));
      shipped.push_back(Shipped("ZYL.INI"));
    }
    QStringList args{QString::fromStdString(Folder())};
    for (const std::string& s : shipped) args << QString::fromStdString(s);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(KELVAST_UPDATE_KEPT_FILES, args);
    Output out;
    if (!tool.waitForFinished(60000)) return out;
    out.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    out.text = tool.readAll().toStdString();
    return out;
  }

  QTemporaryDir m_folder;
};

struct Key {
  const char* section;
  const char* key;
};
// What a lot in progress and a technician leave in a language file: the lot state the cycle
// wrote, presets the technician changed.
const Key kWritten[] = {{"INIT_CICLO_TARATURA", "s203"},   {"INIT_CICLO_TARATURA", "s300"},
                        {"INIT_CICLO_TARATURA", "s301"},   {"INIT_CICLO_TARATURA", "s302"},
                        {"INIT_CICLO_TARATURA", "s303"},   {"INIT_CICLO_TARATURA", "s201"},
                        {"TARATURA_CALIBRAZIONE", "s101"}, {"TARATURA_VIS_TEMP", "s201"},
                        {"TARATURA_TC", "s23"}};
// Keys only the kept file has.
const Key kOwn[] = {{"ERRORI", "s900"}, {"NOTE_REPARTO", "linea"}};

void StartALotAndChangePresets(const std::string& file) {
  LotStateFile state(file);
  ASSERT_TRUE(state.StartLot("s203", 1, 45, 1));
  g_languageFile = file;  // the serial-number dialog sets the counter
  ASSERT_TRUE(production::WriteLanguageString(production::kCycleSection, "s301", "40"));
  LotStateFile::Serial first, second;
  int counter = 0;
  ASSERT_EQ(state.TakeSerial(first, counter), LotStateFile::Take::Taken);
  ASSERT_EQ(state.TakeSerial(second, counter), LotStateFile::Take::Taken);
  ASSERT_TRUE(state.Settle({first}));  // the second still awaits its report record
  for (auto [section, key, value] : {std::tuple{"INIT_CICLO_TARATURA", "s201", "2500"},
                                     {"TARATURA_CALIBRAZIONE", "s101", "200"}, {"TARATURA_VIS_TEMP", "s201", "650"},
                                     {"TARATURA_TC", "s23", "30"}, {"ERRORI", "s900", "Chiamare il reparto"},
                                     {"NOTE_REPARTO", "linea", "3"}}) {
    ASSERT_TRUE(plat::WritePrivateProfileString(section, key, value, file)) << key;
  }
}

TEST_F(KeptFilesTest, AnEarlierReleasesFolderWithALotInProgressGetsEveryTextAndKeepsItsValues) {
  // One file under another spelling of its name: it is the one brought up, no second file is made.
  auto nameOf = [](const std::string& code) { return code == "FRA" ? "tarvion.fra" : "Tarvion." + code; };
  for (const char* code : kCodes) {
    CopyOldRelease(code, nameOf(code));
    StartALotAndChangePresets(PathOf(nameOf(code)));
  }
  std::vector<std::string> before;
  for (const char* code : kCodes) before.push_back(ReadBytes(PathOf(nameOf(code))));
  // The earlier release shows an empty box where this one has a text.
  ASSERT_EQ(plat::GetPrivateProfileString("ERRORI", "s261", "", 200, PathOf("Tarvion.ITA")), "");

  const Output out = BuildStep();
  ASSERT_EQ(out.exitCode, 0) << out.text;

  for (size_t i = 0; i < std::size(kCodes); ++i) {
    const std::string name = nameOf(kCodes[i]);
    SCOPED_TRACE(name);
    EXPECT_NE(out.text.find(PathOf(name) + ": brought up to the shipped file"), std::string::npos) << out.text;
    const std::string bytes = ReadBytes(PathOf(name));
    const plat::IniDocument old(before[i]), now(bytes), shipped(ReadBytes(Shipped("Tarvion." + std::string(kCodes[i]))));
    auto written = [](const std::string& section, const std::string& key) {
      for (const Key& k : kWritten) {
        if (plat::IniDocument::EqualsNoCase(section, k.section) && plat::IniDocument::EqualsNoCase(key, k.key))
          return true;
      }
      return false;
    };
    // Every text as shipped, new and reworded ones alike.
    for (const std::string& section : shipped.SectionNames()) {
      for (const auto& [key, value] : shipped.Entries(section)) {
        if (!written(section, key)) {
          EXPECT_EQ(now.Value(section, key), value) << section << "/" << key;
        }
      }
    }
    // Every value the lot and the technician wrote, line for line as it was.
    for (const Key& k : kWritten) {
      const std::optional<std::string> raw = old.RawValue(k.section, k.key);
      ASSERT_TRUE(raw) << k.section << "/" << k.key;
      EXPECT_EQ(now.RawValue(k.section, k.key), raw) << k.section << "/" << k.key;
      EXPECT_NE(bytes.find(std::string("\n") + k.key + "=" + *raw + "\n"), std::string::npos) << k.key;
    }
    for (const Key& k : kOwn) EXPECT_EQ(now.RawValue(k.section, k.key), old.RawValue(k.section, k.key)) << k.key;
  }
  // The lot goes on where it was: the next board gets 43, the number still awaiting its record
  // is still listed.
  LotStateFile state(PathOf("Tarvion.ITA"));
  ASSERT_EQ(state.Awaited().size(), 1u);
  EXPECT_EQ(state.Awaited()[0].number, 42);
  EXPECT_EQ(state.Awaited()[0].lot, 45);
  EXPECT_NE(plat::GetPrivateProfileString("ERRORI", "s261", "", 200, PathOf("Tarvion.ITA")), "");

  // ZYL.INI was missing: it is the shipped one. No other file joined the folder.
  EXPECT_EQ(ReadBytes(PathOf("ZYL.INI")), ReadBytes(Shipped("ZYL.INI")));
  QStringList names = QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  names.sort();
  EXPECT_EQ(names, QStringList({"Tarvion.ING", "Tarvion.ITA", "Tarvion.SPA", "Tarvion.TED", "ZYL.INI", "tarvion.fra"}));

  // The next build finds nothing to change: it says nothing and rewrites no file.
  std::vector<plat::FileStamp> stamps;
  for (const QString& name : names) {
    plat::FileStamp stamp;
    ASSERT_TRUE(plat::StampOf(PathOf(name.toStdString()), stamp));
    stamps.push_back(stamp);
  }
  const Output again = BuildStep();
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.text, "");
  for (int i = 0; i < names.size(); ++i) {
    plat::FileStamp stamp;
    ASSERT_TRUE(plat::StampOf(PathOf(names[i].toStdString()), stamp));
    EXPECT_EQ(stamp, stamps[static_cast<size_t>(i)]) << names[i].toStdString();
  }
}

// A kept file that cannot be read or written is named on the output and left as it is; the
// others are brought up and the build goes on.
TEST_F(KeptFilesTest, AKeptFileThatCannotBeReadOrWrittenIsNamedAndLeftAsItIs) {
  CopyOldRelease("ITA", "Tarvion.ITA");
  const std::string readOnly = ReadBytes(PathOf("Tarvion.ITA"));
  ASSERT_EQ(chmod(PathOf("Tarvion.ITA").c_str(), 0444), 0);
  ASSERT_TRUE(plat::CreateDirectories(PathOf("Tarvion.ING")));
  CopyOldRelease("TED", "Tarvion.TED");

  const Output out = BuildStep({Shipped("Tarvion.ITA"), Shipped("Tarvion.ING"), Shipped("Tarvion.TED")});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  EXPECT_NE(out.text.find(PathOf("Tarvion.ITA") + " cannot be written"), std::string::npos) << out.text;
  EXPECT_NE(out.text.find(PathOf("Tarvion.ING") + " cannot be read"), std::string::npos) << out.text;

  EXPECT_EQ(ReadBytes(PathOf("Tarvion.ITA")), readOnly);
  struct stat st {};
  ASSERT_EQ(stat(PathOf("Tarvion.ITA").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(plat::IsDirectory(PathOf("Tarvion.ING")));
  EXPECT_NE(plat::GetPrivateProfileString("ERRORI", "s261", "", 200, PathOf("Tarvion.TED")), "");
}

// ZYL.INI holds settings only: every value it has stays, even where the release ships another
// default, and a key the release adds arrives. The kept file is as the launcher leaves it (CRLF).
TEST_F(KeptFilesTest, ZylIniKeepsItsPortLanguageAndSettingsAndGetsTheKeysAReleaseAdds) {
  std::string release = ReadBytes(Shipped("ZYL.INI"));
  for (auto [from, to] : {std::pair<std::string, std::string>{"BAUDRATE=9600\n", "BAUDRATE=19200\n"},
                          {"MUL_PRECIS=27\n", "MUL_PRECIS=27\nMUL_LIMITE=230\n"}}) {
    const size_t at = release.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    release.replace(at, from.size(), to);
  }
  QTemporaryDir releaseFolder;
  const std::string shipped = releaseFolder.path().toStdString() + "/ZYL.INI";
  ASSERT_TRUE(plat::WriteFileAtomic(shipped, release));

  const std::string kept =
      "; linea 3: porta del banco\r\n"
      "[CONFIGURAZIONE]\r\nlingua=TED\r\nporta_com=COM4:\r\nBAUDRATE=9600\r\nBAUDRATEN=19200\r\n"
      "OFFSET_GEN=segreto\r\nOFFSET_EST=1.5\r\nOFFSET_INT=0\r\n"
      "[URCA]\r\nMUL_PRECIS=31\r\n"
      "[VALORI_DEFAULT]\r\nRTD_GRADI_LOW=0\r\nRTD_GRADI_HIGH=212\r\nTC_GRADI_LOW=0\r\nTC_GRADI_HIGH=800\r\n"
      "KTY_DEFAULT_TEMP_LOW=20\r\nKTY_DEFAULT_TEMP_HIGH=100\r\nKTY_DEFAULT_CONT_LOW=1200\r\n"
      "KTY_DEFAULT_CONT_HIGH=3400\r\n";
  Write("zyl.ini", kept);

  const Output out = BuildStep({shipped});
  ASSERT_EQ(out.exitCode, 0) << out.text;
  std::string expected = kept;
  const std::string gain = "MUL_PRECIS=31\r\n";
  expected.insert(expected.find(gain) + gain.size(), "MUL_LIMITE=230\r\n");
  EXPECT_EQ(ReadBytes(PathOf("zyl.ini")), expected);
  EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"zyl.ini"});
}

}  // namespace
