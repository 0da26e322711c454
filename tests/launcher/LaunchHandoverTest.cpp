// The hand-over files: the port lines of the configuration files and the last-port file.
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "BoundedCall.h"
#include "Form1.h"
#include "LaunchHandover.h"
#include "LauncherFixture.h"
#include "fs/FileSystem.h"

namespace {

using LaunchHandoverTest = LauncherFixture;

struct IniCase {
  const char* name;
  std::optional<std::string> before;  // nullopt: no file
  std::string port;
  std::optional<std::string> after;   // nullopt: no file
};

TEST_F(LaunchHandoverTest, UpdateIniPortRewritesOnlyExactKeyLinesAfterTheSection) {
  const IniCase cases[] = {
      {"line feeds alone become CR LF, a last line without end gets one",
       "[CONFIGURAZIONE]\nporta_com=COM1\nlingua=ITA", "COM3:",
       "[CONFIGURAZIONE]\r\nporta_com=COM3:\r\nlingua=ITA\r\n"},
      {"before the section untouched; a later section's key replaced too",
       "porta_com=COM7\r\n[CONFIGURAZIONE]\r\nporta_com=COM1\r\n[ALTRO]\r\nporta_com=COM2\r\n",
       "COM4",
       "porta_com=COM7\r\n[CONFIGURAZIONE]\r\nporta_com=COM4\r\n[ALTRO]\r\nporta_com=COM4\r\n"},
      {"capitals and blanks beside '=' are other keys",
       "[CONFIGURAZIONE]\r\nPORTA_COM=COM1\r\nporta_com = COM1\r\n", "COM4",
       "[CONFIGURAZIONE]\r\nPORTA_COM=COM1\r\nporta_com = COM1\r\n"},
      {"a section line with a trailing blank is not the section",
       "[CONFIGURAZIONE] \nporta_com=COM1\n", "COM4", "[CONFIGURAZIONE] \r\nporta_com=COM1\r\n"},
      {"a missing file is not created", std::nullopt, "COM4", std::nullopt},
      {"an empty file stays untouched", "", "COM4", ""},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(File("ZYL.INI"));
    if (c.before) Write("ZYL.INI", *c.before);
    UpdateIniPort(File("ZYL.INI"), "[CONFIGURAZIONE]", "porta_com=", c.port);
    EXPECT_EQ(Read("ZYL.INI"), c.after.value_or("<missing>"));
  }
}

TEST_F(LaunchHandoverTest, ConfigurationFileIsFoundWithoutRegardToCase) {
  Write("ZylS.ini", "[CONFIGURAZIONE]\r\nporta_com=COM1\r\n");
  EXPECT_TRUE(UpdateIniPort(GetExeFolder() + KindIniFile[DEVICE_KELVAST_T],
                            KindSection[DEVICE_KELVAST_T], KindKey[DEVICE_KELVAST_T], "COM2:"));
  EXPECT_EQ(Read("ZylS.ini"), "[CONFIGURAZIONE]\r\nporta_com=COM2:\r\n");
  EXPECT_EQ(Read("ZYLS.INI"), "<missing>");
}

// Both spellings of KelvastT's file lie in the folder: the launcher rewrites the very file that
// KelvastT then reads, so KelvastT opens the port the launcher found.
TEST_F(LaunchHandoverTest, BothSpellingsOnDiskStillHandThePortOver) {
  AttachKelvastT(3);
  const std::string ini = "[CONFIGURAZIONE]\r\nlingua=1\r\nporta_com=COM1\r\n";  // no COM1 here
  Write("ZylS.ini", ini);
  Write("ZYLS.INI", ini);
  ASSERT_TRUE(UpdateIniPort(GetExeFolder() + KindIniFile[DEVICE_KELVAST_T], KindSection[DEVICE_KELVAST_T],
                            KindKey[DEVICE_KELVAST_T], "COM3:"));
  const std::string oldCwd = plat::CurrentDirectory();
  ASSERT_TRUE(plat::SetCurrentDirectory(m_folder));  // where the launcher starts KelvastT
  {
    Form1 kelvastT;
    kelvastT.m_exitProgram = [] {};
    EXPECT_TRUE(kelvastT.Form_Load());
    EXPECT_TRUE(kelvastT.MSComm1.PortOpen());
    EXPECT_EQ(kelvastT.MSComm1.CommPort(), 3);
  }
  plat::SetCurrentDirectory(oldCwd);
}

TEST_F(LaunchHandoverTest, LastPortFileHoldsOneNameWithoutColonOrLineEnd) {
  // Missing: made with COM1.
  EXPECT_EQ(ReadLastCom(File("Lastcom.ini")), "COM1");
  EXPECT_EQ(Read("Lastcom.ini"), "COM1");
  // A manual search on COM3, then an automatic one that found COM4.
  WriteLastCom(File("Lastcom.ini"), "COM3");
  EXPECT_EQ(Read("Lastcom.ini"), "COM3");
  WriteLastCom(File("Lastcom.ini"), "COM4:");
  EXPECT_EQ(Read("Lastcom.ini"), "COM4");
  // Only the first line counts.
  Write("Lastcom.ini", "COM7\r\nCOM8\r\n");
  EXPECT_EQ(ReadLastCom(File("LASTCOM.INI")), "COM7");
}

// FIFOs in place of the hand-over files: the launcher neither waits for them nor replaces them.
TEST_F(LaunchHandoverTest, FifosInPlaceOfTheFilesAreLeftAtOnce) {
  for (const char* name : {"ZYL.INI", "Lastcom.ini"}) ASSERT_EQ(::mkfifo(File(name).c_str(), 0600), 0);
  bool finished = false;
  EXPECT_FALSE(CallBounded(File("ZYL.INI"), [&] {
    return UpdateIniPort(File("ZYL.INI"), "[CONFIGURAZIONE]", "porta_com=", "COM3:");
  }, finished));
  EXPECT_TRUE(finished);
  EXPECT_EQ(CallBounded(File("Lastcom.ini"), [&] { return ReadLastCom(File("Lastcom.ini")); }, finished), "");
  EXPECT_TRUE(finished);
  CallBounded(File("Lastcom.ini"), [&] { WriteLastCom(File("Lastcom.ini"), "COM3:"); }, finished);
  EXPECT_TRUE(finished);
  for (const char* name : {"ZYL.INI", "Lastcom.ini"}) EXPECT_TRUE(std::filesystem::is_fifo(File(name))) << name;
}

}  // namespace
