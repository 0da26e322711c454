// How an INI file reads: which of duplicate sections and keys answers, how names compare and are
// trimmed, which lines count. One table, run against every reader of the files.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "profile/IniDocument.h"
#include "profile/IniLookup.h"
#include "profile/PrivateProfile.h"
#include "registry/RegistryStore.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Duplicate sections in other spellings, a duplicate key, names with blanks, lines that are no
// entry, a value holding '=', quotes, an unclosed header, CR inside a line, no end on the last line.
const std::string kFile =
    "\xEF\xBB\xBF"
    "orphan=before any section\r\n"
    "[Alpha]\r\n"
    "  Key One  =  first  \r\n"
    "key one=second\r\n"
    "KEY=upper\r\n"
    "; comment=not a key\r\n"
    "no equals sign\r\n"
    "=no key\r\n"
    "eq=a=b\r\n"
    "quoted=\"  q  \"\r\n"
    "single='s'\r\n"
    "mixed=\"m'\r\n"
    "empty=\r\n"
    "blank=   \r\n"
    "tab\t=\tt\t\r\n"
    "cr=a\rb\r\n"
    "\r\n"
    "[ beta ]\n"
    "x=beta\n"
    "[ALPHA]\n"
    "key=later\n"
    "late=only in the second Alpha\n"
    "[Gamma\n"
    "g=unclosed header\n"
    "[Delta] trailing text\n"
    "d=after the bracket\n"
    "[\xC3\x84]\n"
    "u=upper umlaut\n"
    "[\xC3\xA4]\n"
    "u=lower umlaut\n"
    "[]\n"
    "e=empty name\n"
    "[alpha]\n"
    "Late=third Alpha\n"
    "[Beta]\n"
    "x=second beta\n"
    "y=beta two";

struct ValueCase {
  const char* section;
  const char* key;
  std::optional<std::string> value;  // trimmed, quotes removed; nullopt: not there
};

const ValueCase kValues[] = {
    {"Alpha", "Key One", "first"},           // first of a key, names trimmed
    {"alpha", "KEY ONE", "first"},           // names without regard to case
    {"  Alpha  ", "  key one ", "first"},    // asked-for names trimmed too
    {"Alpha", "key", "upper"},               // the first section of the name answers first
    {"Alpha", "late", "only in the second Alpha"},  // later sections of the name are searched
    {"Alpha", "orphan", std::nullopt},       // before any section: in none
    {"Alpha", "; comment", std::nullopt},
    {"Alpha", "no equals sign", std::nullopt},
    {"Alpha", "", std::nullopt},
    {"Alpha", "eq", "a=b"},                  // the first '=' ends the key
    {"Alpha", "quoted", "  q  "},
    {"Alpha", "single", "s"},
    {"Alpha", "mixed", "\"m'"},              // quotes that do not match stay
    {"Alpha", "empty", ""},
    {"Alpha", "blank", ""},
    {"Alpha", "tab", "t"},
    {"Alpha", "cr", "a\rb"},                 // a lone CR is part of the line
    {"beta", "x", "beta"},
    {"BETA", "y", "beta two"},               // last line without a line end
    {"Gamma", "g", "unclosed header"},
    {"Delta", "d", "after the bracket"},
    {"\xC3\x84", "u", "upper umlaut"},       // only ASCII letters fold
    {"\xC3\xA4", "u", "lower umlaut"},
    {"", "e", "empty name"},
    {"Epsilon", "x", std::nullopt},
};

const std::vector<std::string> kSectionNames = {"Alpha", "beta", "Gamma", "Delta", "\xC3\x84", "\xC3\xA4", ""};

const Entries kAlphaRaw = {
    {"Key One", "  first  "}, {"KEY", "upper"}, {"eq", "a=b"},     {"quoted", "\"  q  \""},
    {"single", "'s'"},        {"mixed", "\"m'"}, {"empty", ""},     {"blank", "   "},
    {"tab", "\tt\t"},         {"cr", "a\rb"},    {"late", "only in the second Alpha"},
};

Entries Trimmed(const Entries& raw) {
  Entries out;
  for (const auto& [k, v] : raw) {
    std::string t(plat::IniDocument::Trim(v));
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front()) t = t.substr(1, t.size() - 2);
    out.emplace_back(k, t);
  }
  return out;
}

template <class Reader>
void ExpectTableRead(const Reader& reader) {
  for (const auto& c : kValues) {
    EXPECT_EQ(reader.Value(c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
  }
  EXPECT_EQ(reader.RawValue("Alpha", "key one"), std::optional<std::string>("  first  "));
  EXPECT_TRUE(reader.HasSection("ALPHA"));
  EXPECT_TRUE(reader.HasSection(""));
  EXPECT_FALSE(reader.HasSection("Epsilon"));
  EXPECT_EQ(reader.SectionNames(), kSectionNames);
  EXPECT_EQ(reader.RawEntries("alpha"), kAlphaRaw);
  EXPECT_EQ(reader.Entries("ALPHA"), Trimmed(kAlphaRaw));
  EXPECT_EQ(reader.RawEntries("Beta"), (Entries{{"x", "beta"}, {"y", "beta two"}}));
}

TEST(IniSemanticsTest, DocumentAndLookupReadTheTable) {
  std::string lf = kFile.substr(3);
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  for (const std::string& bytes : {kFile, lf}) {
    SCOPED_TRACE(bytes == kFile ? "CRLF with a byte-order mark" : "LF");
    ExpectTableRead(plat::IniDocument(bytes));
    ExpectTableRead(plat::IniLookup(bytes));
  }
}

TEST(IniSemanticsTest, ProfileFunctionsReadTheTable) {
  TempFolder dir;
  dir.Write("table.ini", kFile);
  const std::string file = dir.File("TABLE.INI");
  for (const auto& c : kValues) {
    EXPECT_EQ(plat::GetPrivateProfileString(c.section, c.key, "(none)", 200, file), c.value.value_or("(none)"))
        << "[" << c.section << "] " << c.key;
  }
  EXPECT_EQ(plat::GetPrivateProfileSectionNames(file), kSectionNames);
  EXPECT_EQ(plat::GetPrivateProfileSection("alpha", file), Trimmed(kAlphaRaw));

  char keys[256];
  const uint32_t n = plat::GetPrivateProfileString("BETA", nullptr, "", keys, sizeof keys, file);
  EXPECT_EQ(std::string(keys, n), std::string("x\0y\0", 4));
  EXPECT_EQ(plat::GetPrivateProfileInt("Alpha", "eq", 7, file), 0);
  EXPECT_EQ(plat::GetPrivateProfileInt("Alpha", "empty", 7, file), 7);
}

// The settings store reads through the same rules: the first of duplicate keys and values, the
// first spelling of a name.
TEST(IniSemanticsTest, StoreReadsDuplicates) {
  TempFolder dir;
  dir.Write("registry.ini",
            "[HKCU\\Software\\Kelvast\\Param]\r\n"
            "Start=dword:00000001\r\n"
            "START=dword:00000002\r\n"
            "[hkcu\\software\\kelvast\\param]\r\n"
            "start=dword:00000003\r\n"
            "Name=\"first\"\r\n"
            "[HKCU\\Software\\KELVAST\\Param\\Sub]\r\n"
            "[HKCU\\Software\\Kelvast\\Other]\r\n"
            "[hkcu\\software\\kelvast\\other\\deeper]\r\n");
  const plat::RegistryStore store(dir.File("registry.ini"));
  const std::string key = "HKEY_CURRENT_USER\\software\\kelvast\\PARAM";
  EXPECT_EQ(store.GetDword(key, "start"), 1u);
  EXPECT_EQ(store.GetString(key, "NAME"), "first");
  std::vector<std::string> names;
  for (const auto& v : store.EnumValues(key)) names.push_back(v.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Start", "Name"}));
  EXPECT_TRUE(store.KeyExists("HKCU\\SOFTWARE"));
  EXPECT_TRUE(store.KeyExists("hkcu\\software\\kelvast\\param\\sub"));
  EXPECT_FALSE(store.KeyExists("HKCU\\Software\\Kel"));
  EXPECT_EQ(store.EnumSubKeys("HKCU\\Software\\Kelvast"), (std::vector<std::string>{"Param", "Other"}));
  EXPECT_EQ(store.EnumSubKeys("hkcu\\software"), (std::vector<std::string>{"Kelvast"}));
}

}  // namespace
