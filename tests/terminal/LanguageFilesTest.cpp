// The language files as shipped and the reading convention every dialog uses.
#include "LanguageText.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"

namespace {

using LanguageFilesTest = TerminalFixture;

// Checks the shipped language files against lists of keys, trial formatting and preset values,
// then checks the reading functions on a small file written on the spot. The first test names its
// file explicitly through Read, while the second goes through the global g_languageFile, which has
// to be set before the reads that depend on it. The key tables mix upper and lower case freely
// because lookups ignore case.
const char* const kErrorKeys[] = {"S1",  "S2",  "S3",  "S4",  "S5",  "S6",  "s7",  "s8",  "S9",
                                  "s10", "s11", "s12", "s13", "S14", "s15", "s16", "S18", "s19",
                                  "s20", "s21", "s22", "s23", "s24", "s25", "s26", "s27", "s28",
                                  "s29", "s30", "s31", "s32", "s33", "s34", "s35", "s36", "s37"};
const char* const kMenuKeys[] = {"S001", "S002", "S601", "S004", "S005", "S100", "S702",
                                 "S101", "S102", "S602", "S401", "S402", "S501"};

// Values are compared as text, so "0" matches neither "00" nor an empty entry.
struct Preset {
  const char* section;
  const char* key;
  const char* value;
};
// The production presets each file ships, and the lot state before the first lot (no sensor type).
const Preset kPresets[] = {
    {"INIT_CICLO_TARATURA", "s100", "0"},    {"INIT_CICLO_TARATURA", "s101", "4939"},
    {"INIT_CICLO_TARATURA", "s102", "8732"}, {"INIT_CICLO_TARATURA", "s103", "0"},
    {"INIT_CICLO_TARATURA", "s104", "0"},    {"INIT_CICLO_TARATURA", "s200", "0"},
    {"INIT_CICLO_TARATURA", "s201", "2224"}, {"INIT_CICLO_TARATURA", "s202", "7426"},
    {"INIT_CICLO_TARATURA", "s203", "0"},    {"INIT_CICLO_TARATURA", "s204", "0"},
    {"INIT_CICLO_TARATURA", "s300", "0"},    {"INIT_CICLO_TARATURA", "s301", "0"},
    {"INIT_CICLO_TARATURA", "s302", "-1"},   {"TARATURA_CALIBRAZIONE", "s100", "0"},
    {"TARATURA_CALIBRAZIONE", "s101", "212"}, {"TARATURA_CALIBRAZIONE", "s200", "0"},
    {"TARATURA_CALIBRAZIONE", "s201", "800"}, {"TARATURA_VIS_TEMP", "s100", "50"},
    {"TARATURA_VIS_TEMP", "s101", "150"},    {"TARATURA_VIS_TEMP", "s102", "0"},
    {"TARATURA_VIS_TEMP", "s200", "100"},    {"TARATURA_VIS_TEMP", "s201", "600"},
    {"TARATURA_VIS_TEMP", "s202", "0"},      {"TARATURA_TC", "s23", "25"},
};

// The marker default tells an absent key from one that is present but empty: the first gives
// "<missing>", the second "".
std::string Read(const std::string& file, const char* section, const char* key) {
  return plat::GetPrivateProfileString(section, key, "<missing>", 256, file);
}

TEST_F(LanguageFilesTest, EveryFileCarriesEveryTextFormatsAndPresets) {
  for (const LanguageEntry& language : kLanguages) {
    SCOPED_TRACE(language.code);
    const std::string file = std::string(KELVAST_TERMINAL_RESOURCES) + "/" + language.fileName;
    for (const char* key : kErrorKeys) {
      const std::string text = Read(file, "ERRORI", key);
      EXPECT_NE(text, "<missing>") << key;
      EXPECT_FALSE(text.empty()) << key;
    }
    // Only presence is required from here on, so an empty menu text passes, unlike an empty error
    // text above.
    for (const char* key : kMenuKeys) EXPECT_NE(Read(file, "STRINGHE_MENU", key), "<missing>") << key;
    EXPECT_NE(Read(file, "MESSAGGI", "s1"), "<missing>");
    for (const char* key : {"s1", "s2", "s3"}) EXPECT_NE(Read(file, "INFORMAZIONI", key), "<missing>") << key;
    for (const char* key : {"s1", "s2", "s3", "s4", "s5", "s6", "s7"})
      EXPECT_NE(Read(file, "SELEZIONE_LINGUA", key), "<missing>") << key;

    // Formats take exactly the arguments the program gives them.
    std::string out;
    // Finding '2' in the result shows that the first argument is really printed and not just
    // accepted.
    EXPECT_TRUE(plat::TryFormatChecked(Read(file, "ERRORI", "S4"), {2, 1}, out)) << out;
    EXPECT_NE(out.find('2'), std::string::npos);
    // The fourth argument must appear with a decimal: a format that prints plain 1200 fails the
    // search below.
    EXPECT_TRUE(plat::TryFormatChecked(Read(file, "ERRORI", "s12"), {1, 0.0, 1, 1200.0}, out)) << out;
    EXPECT_NE(out.find("1200.0"), std::string::npos) << out;
    EXPECT_TRUE(plat::TryFormatChecked(Read(file, "ERRORI", "s19"), {uint16_t{4660}, uint16_t{22136}}, out)) << out;
    EXPECT_TRUE(plat::TryFormatChecked(Read(file, "INFORMAZIONI", "s1"), {3, 0}, out)) << out;
    EXPECT_TRUE(plat::TryFormatChecked(Read(file, "INFORMAZIONI", "s2"), {23}, out)) << out;

    for (const Preset& p : kPresets) EXPECT_EQ(Read(file, p.section, p.key), p.value) << p.section << "/" << p.key;
  }
}

TEST_F(LanguageFilesTest, ReadingIgnoresCaseCutsByCharactersAndFallsBack) {
  // Section and key are written in the opposite case to the reads below. The S1 text is four
  // accented letters of two UTF-8 bytes each.
  WriteFile("Tarvion.ITA", "[errori]\nS13=Il dispositivo non risponde\n[VIS_TEMP]\nS1=\xC3\xA0\xC3\xA8\xC3\xAC\xC3\xB2\n");
  g_languageFile = LanguageFilePath(Folder(), "ITA");
  EXPECT_EQ(ReadLanguageText("ERRORI", "s13", "()----()"), "Il dispositivo non risponde");
  // The size counts a terminator, so 6 leaves five characters: "Il di".
  EXPECT_EQ(ReadLanguageText("ERRORI", "s13", "", 6), "Il di");
  // Size 4 leaves three whole letters, six bytes. Cutting by bytes would keep only three, which is
  // one letter and half of the next.
  EXPECT_EQ(LanguageText("VIS_TEMP", "s1", "", 4), QString::fromUtf8("\xC3\xA0\xC3\xA8\xC3\xAC"));
  EXPECT_EQ(ReadLanguageText("ERRORI", "s14", "()----()"), "()----()");

  // A language value that holds a path names no file at all, even one that exists.
  WriteFile("elsewhere.txt", "[ERRORI]\ns13=not a language file\n");
  for (const char* value : {"../x", "/etc/passwd", "ITA/../../elsewhere.txt", "a\\b"}) {
    // A refused value gives an empty path, and reading with an empty path must return the caller's
    // default.
    g_languageFile = LanguageFilePath(Folder(), value);
    EXPECT_TRUE(g_languageFile.empty()) << value;
    EXPECT_EQ(ReadLanguageText("ERRORI", "s13", "()----()"), "()----()") << value;
  }
  // Codes, unlike keys, are matched with exact case; anything unknown gives -1, including the
  // default text that a failed read returns.
  EXPECT_EQ(LanguageIndexOfCode("TED"), 3);
  EXPECT_EQ(LanguageIndexOfCode("ted"), -1);
  EXPECT_EQ(LanguageIndexOfCode("()----()"), -1);
}

}  // namespace
