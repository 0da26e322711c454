// The access words: kept as salted digests only, compared with the whole command line.
#include <QByteArray>
#include <QList>
#include <QPasswordDigestor>
#include <cstdio>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "BoundedCall.h"
#include "CAccessWords.h"
#include "CMasterPassword.h"
#include "TerminalFixture.h"
#include "fs/FileSystem.h"

namespace {

class AccessWordsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_storePath = m_dir.path().toStdString() + "/registry.ini";
  }
  CAccessWords Words() const { return CAccessWords(plat::RegistryStore(m_storePath)); }
  std::string StoreText() const {
    std::string text;
    plat::ReadWholeFile(m_storePath, text);
    return text;
  }
  int Run(std::vector<const char*> args, const std::string& input, std::string* out = nullptr,
          std::string* err = nullptr) {
    args.insert(args.begin(), "Tarvion");
    std::istringstream in(input);
    std::ostringstream o, e;
    CAccessWords words = Words();
    const int rc = words.RunCommand(static_cast<int>(args.size()), const_cast<char**>(args.data()), in, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return rc;
  }

  QTemporaryDir m_dir;
  std::string m_storePath;
};

TEST_F(AccessWordsTest, OnlyTheExactWholeCommandLineMatchesAndNoWordIsStoredInClear) {
  EXPECT_FALSE(Words().Matches("TARVION_SRV"));  // nothing set: nothing matches
  EXPECT_FALSE(Words().Matches(""));
  ASSERT_TRUE(Words().Set(1, "TARVION_SRV"));
  ASSERT_TRUE(Words().Set(2, "MANUTENZIO"));

  EXPECT_TRUE(Words().Matches("TARVION_SRV"));
  EXPECT_TRUE(Words().Matches("MANUTENZIO"));
  for (const char* line : {"TARVION_SRV ", " TARVION_SRV", "tarvion_srv", "TARVION_SR", "TARVION_SRV X",
                           "MANUTENZIO MANUTENZIO", ""}) {
    EXPECT_FALSE(Words().Matches(line)) << '"' << line << '"';
  }

  const std::string store = StoreText();
  EXPECT_EQ(store.find("TARVION_SRV"), std::string::npos);
  EXPECT_EQ(store.find("MANUTENZIO"), std::string::npos);
  // The same word set again gets a fresh salt, so equal words never look equal in the store.
  ASSERT_TRUE(Words().Set(2, "TARVION_SRV"));
  EXPECT_NE(plat::RegistryStore(m_storePath).GetString(CSecretStore::kStoreKey, "Word1"),
            plat::RegistryStore(m_storePath).GetString(CSecretStore::kStoreKey, "Word2"));

  // A damaged entry matches nothing and breaks nothing.
  plat::RegistryStore(m_storePath).SetString(CSecretStore::kStoreKey, "Word1", "pbkdf2-sha256$0$$");
  EXPECT_FALSE(Words().Matches("MANUTENZIO"));
  EXPECT_TRUE(Words().Matches("TARVION_SRV"));
}

// The stored form is what stores written by earlier versions hold: such a store (this one was
// written by the program's own commands, word 1 "TARVION_SRV", master password "Maestro_7") keeps
// working, and a value written now has the same form, a PBKDF2-SHA256 digest anyone can check.
TEST_F(AccessWordsTest, StoredDigestsKeepTheirForm) {
  ASSERT_TRUE(plat::WriteFileAtomic(
      m_storePath,
      "[HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Access]\r\n"
      "Word1=\"pbkdf2-sha256$120000$xim/P4+swibShh+t5SmdRw==$OTfYu4gZC2U+sF8arG0FT4XmL8TvBGoA6jyfsGvmbc8=\"\r\n"
      "MasterPassword=\"pbkdf2-sha256$120000$B/BiV3daLoRapeNreO0xHA==$Hg24kt02FHJnfn6QJPtIGdlR3UtWd6N7IpEKX4BOfYQ=\"\r\n"));
  EXPECT_TRUE(Words().Matches("TARVION_SRV"));
  EXPECT_FALSE(Words().Matches("TARVION_SRV "));
  EXPECT_FALSE(Words().IsSet(2));
  const CMasterPassword master{plat::RegistryStore(m_storePath)};
  EXPECT_TRUE(master.Matches("Maestro_7"));
  EXPECT_FALSE(master.Matches("maestro_7"));
  EXPECT_FALSE(master.Matches("TARVION_SRV"));
  EXPECT_FALSE(Words().Matches("Maestro_7"));  // the master password is no access word

  ASSERT_TRUE(Words().Set(2, "MANUTENZIO"));
  ASSERT_TRUE(CMasterPassword(plat::RegistryStore(m_storePath)).Set("Nuovo pass 8"));
  const struct {
    const char* name;
    const char* secret;
  } written[] = {{"Word2", "MANUTENZIO"}, {"MasterPassword", "Nuovo pass 8"}};
  for (const auto& w : written) {
    SCOPED_TRACE(w.name);
    const std::optional<std::string> value = plat::RegistryStore(m_storePath).GetString(CSecretStore::kStoreKey, w.name);
    ASSERT_TRUE(value);
    const QList<QByteArray> parts = QByteArray::fromStdString(*value).split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], "pbkdf2-sha256");
    EXPECT_EQ(parts[1], "120000");
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    EXPECT_EQ(salt.size(), 16);
    EXPECT_EQ(parts[2], salt.toBase64());
    EXPECT_EQ(parts[3], QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, w.secret, salt, 120000, 32)
                            .toBase64());
  }
  EXPECT_TRUE(Words().Matches("TARVION_SRV"));  // the values written before are left as they were
  EXPECT_TRUE(Words().Matches("MANUTENZIO"));
}

TEST_F(AccessWordsTest, CommandSetsAndClearsAndRefusesWhatCouldNeverBeTyped) {
  std::string out, err;
  EXPECT_EQ(Run({"--set-access-word", "1"}, "SERVIZIO_ZX\r\n", &out), 0);
  EXPECT_NE(out.find("set"), std::string::npos);
  EXPECT_TRUE(Words().Matches("SERVIZIO_ZX"));
  EXPECT_FALSE(Words().Matches("SERVIZIO_ZX\r"));

  struct Refused {
    std::vector<const char*> args;
    std::string input;
    int rc;
  };
  const Refused refused[] = {
      {{"--set-access-word", "3"}, "WORD\n", 2},  {{"--set-access-word"}, "WORD\n", 2},
      {{"--set-access-word", "1", "x"}, "WORD\n", 2}, {{"--set-access-word", "2"}, "", 1},
      {{"--set-access-word", "2"}, "\n", 1},       {{"--set-access-word", "2"}, "WORD \n", 1},
      {{"--set-access-word", "2"}, "WO\tRD\n", 1}, {{"--set-access-word", "2"}, "\xFF\xFE\n", 1},
  };
  for (const Refused& r : refused) {
    EXPECT_EQ(Run(r.args, r.input, nullptr, &err), r.rc) << r.input;
    EXPECT_FALSE(err.empty());
  }
  EXPECT_FALSE(Words().IsSet(2));

  EXPECT_EQ(Run({"--clear-access-word", "1"}, ""), 0);
  EXPECT_FALSE(Words().IsSet(1));
  EXPECT_FALSE(Words().Matches("SERVIZIO_ZX"));
}

// "Cleared" only when the value is known to be gone: a store that is there but cannot be read
// (here a folder in its place, which not even root can read as a file) fails the command and
// keeps the digest for when the store is back; a readable or a missing store clears.
TEST_F(AccessWordsTest, ClearReportsSuccessOnlyWhenTheValueIsGone) {
  plat::RegistryStore store(m_storePath);
  const struct {
    const char* name;
    std::vector<const char*> args;
    std::function<bool()> set;
    std::function<bool()> isSet;
    std::function<int(int, char**, std::istream&, std::ostream&, std::ostream&)> command;
  } commands[] = {
      {"access word", {"Tarvion", "--clear-access-word", "2"},
       [&] { return CAccessWords(store).Set(2, "SERVIZIO_ZX"); }, [&] { return CAccessWords(store).IsSet(2); },
       [&](int argc, char** argv, std::istream& in, std::ostream& o, std::ostream& e) {
         return CAccessWords(store).RunCommand(argc, argv, in, o, e);
       }},
      {"master password", {"Tarvion", "--clear-master-password"},
       [&] { return CMasterPassword(store).Set("Maestro_7"); }, [&] { return CMasterPassword(store).IsSet(); },
       [&](int argc, char** argv, std::istream& in, std::ostream& o, std::ostream& e) {
         return CMasterPassword(store).RunCommand(argc, argv, in, o, e);
       }},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    auto run = [&](std::string& out, std::string& err) {
      std::istringstream in;
      std::ostringstream o, e;
      const int rc = c.command(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()), in, o, e);
      out = o.str();
      err = e.str();
      return rc;
    };
    std::string out, err;
    ASSERT_TRUE(c.set());
    const std::string saved = m_storePath + ".saved";
    ASSERT_EQ(std::rename(m_storePath.c_str(), saved.c_str()), 0);
    ASSERT_EQ(::mkdir(m_storePath.c_str(), 0700), 0);
    EXPECT_EQ(run(out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("could not be cleared"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot be read"), std::string::npos) << err;
    ASSERT_EQ(::rmdir(m_storePath.c_str()), 0);
    ASSERT_EQ(std::rename(saved.c_str(), m_storePath.c_str()), 0);
    EXPECT_TRUE(c.isSet());

    EXPECT_EQ(run(out, err), 0);  // readable
    EXPECT_NE(out.find("cleared"), std::string::npos);
    EXPECT_FALSE(c.isSet());
    ASSERT_EQ(::unlink(m_storePath.c_str()), 0);
    EXPECT_EQ(run(out, err), 0);  // missing: nothing to clear
  }
}

// A FIFO in place of the store: both commands end at once, saying what is wrong, and leave it.
TEST_F(AccessWordsTest, FifoInPlaceOfTheStoreEndsTheCommandsAtOnce) {
  ASSERT_EQ(::mkfifo(m_storePath.c_str(), 0600), 0);
  const struct {
    std::vector<const char*> args;
    const char* input;
    const char* said;
  } cases[] = {{{"--clear-access-word", "1"}, "", "access word 1 could not be cleared: the settings store "},
               {{"--set-access-word", "2"}, "SERVIZIO_ZX\n", "access word 2 not set: the settings store "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::string out, err;
    bool finished = false;
    EXPECT_EQ(CallBounded(m_storePath, [&] { return Run(c.args, c.input, &out, &err); }, finished), 1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find(std::string(c.said) + m_storePath + " cannot be read: it is not a regular file"), std::string::npos) << err;
  }
  struct stat st {};
  EXPECT_TRUE(::lstat(m_storePath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

}  // namespace
