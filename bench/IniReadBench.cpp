// Reading times of the INI-format files at sizes far beyond what the programs ship: the settings
// store with many keys (as years of component registrations could leave it) or many values in one
// key, and a language file with a million texts. Each figure is the wall time of one step, measured in a child process that
// is stopped at the limit, so a step that has grown out of hand shows as "> limit" instead of
// holding up the rest.
//
//  - "fresh" steps read a file written just before: a file that could still change within the
//    time stamp's resolution is read again at every lookup;
//  - "settled" steps read it once it is a few seconds old, as the programs meet their files.
//
// Usage: kelvast-ini-bench [--sections N,N,...] [--texts N] [--limit SECONDS]
//   defaults: --sections 4000,16000,32000 --texts 1000000 --limit 60
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "registry/RegistryStore.h"

namespace {

using Clock = std::chrono::steady_clock;

int g_limitSeconds = 60;
// A file whose time stamps are this much older than the reader's clock counts as settled.
constexpr auto kSettle = std::chrono::milliseconds(3500);

const std::string kParam = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Param";
const std::string kAccess = "HKCU\\Software\\BRUNVELT Kelvast\\Tarvion\\Access";
const std::string kClasses = "HKCU\\Software\\Classes\\CLSID";

// Runs prepare, then step, in a child process (which starts with nothing read); prints the wall
// time of step in milliseconds, or that it passed the limit.
void Measure(const char* label, const std::function<void()>& step, const std::function<void()>& prepare = {}) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  std::fflush(stdout);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (prepare) prepare();
    const auto start = Clock::now();
    step();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    [[maybe_unused]] ssize_t n = ::write(pipeFds[1], &ms, sizeof ms);
    _exit(0);
  }
  ::close(pipeFds[1]);
  pollfd p{pipeFds[0], POLLIN, 0};
  double ms = -1;
  if (::poll(&p, 1, g_limitSeconds * 1000) == 1 && ::read(pipeFds[0], &ms, sizeof ms) == sizeof ms) {
    std::printf("  %-64s %10.1f ms\n", label, ms);
  } else {
    ::kill(child, SIGKILL);
    std::printf("  %-64s %10s    (> %d s, stopped)\n", label, "-", g_limitSeconds);
  }
  ::waitpid(child, nullptr, 0);
  ::close(pipeFds[0]);
}

// What Tarvion --clear-access-word does with the store.
void MeasureClearCommand(const std::string& path) {
  Measure("fresh: the clear command (DeleteValue, IsReadable, GetString)", [&] {
    plat::RegistryStore store(path);
    (void)store.DeleteValue(kAccess, "Word1");
    (void)store.IsReadable();
    (void)store.GetString(kAccess, "Word1");
  });
}

void Settle() { std::this_thread::sleep_for(kSettle); }

// The store: sections classes of controls and their InprocServer32 subkeys, the terminal's own
// keys at the end (found last by a search in file order).
std::string StoreText(int sections) {
  std::string text;
  char line[160];
  for (int i = 0; i < sections / 2; ++i) {
    std::snprintf(line, sizeof line, "[%s\\{6B1F%04X-0000-4000-8000-%012d}]\r\n@=\"Control %d\"\r\n\r\n",
                  kClasses.c_str(), i & 0xFFFF, i, i);
    text += line;
    std::snprintf(line, sizeof line,
                  "[%s\\{6B1F%04X-0000-4000-8000-%012d}\\InprocServer32]\r\n@=\"/opt/kelvast/m%d.ocx\"\r\n"
                  "ThreadingModel=\"Apartment\"\r\n\r\n",
                  kClasses.c_str(), i & 0xFFFF, i, i);
    text += line;
  }
  text += "[" + kParam + "]\r\nStartMessage=dword:00000001\r\n\r\n";
  text += "[" + kAccess + "]\r\nWord1=\"pbkdf2-sha256$1$c2FsdA==$ZGlnZXN0\"\r\n";
  return text;
}

// The language file: the texts of the boxes with a million more in ERRORI, then the sections the
// dialogs and menus read.
std::string LanguageText(int texts) {
  std::string text = "[ERRORI]\r\nS1=ERRORE\r\nS2=Porta non disponibile\r\n";
  text.reserve(static_cast<size_t>(texts) * 16 + 4096);
  char line[64];
  for (int i = 1000; i < texts + 1000; ++i) {
    std::snprintf(line, sizeof line, "s%d=Testo\r\n", i);
    text += line;
  }
  for (const char* section : {"STRINGHE_MENU", "VIS_TEMP", "IMPOSTA_OFFSET", "INFORMAZIONI", "MESSAGGI"}) {
    text += "\r\n[" + std::string(section) + "]\r\n";
    for (int i = 1; i <= 40; ++i) {
      std::snprintf(line, sizeof line, "S%03d=Voce %d di %s\r\n", i, i, section);
      text += line;
    }
  }
  return text;
}

void Rewrite(const std::string& path, const std::string& text) {
  if (!plat::WriteFileAtomic(path, text)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

void BenchStore(const std::string& folder, int sections) {
  const std::string path = folder + "/registry.ini";
  const std::string text = StoreText(sections);
  std::printf("settings store, %d sections (%.1f MB)\n", sections, static_cast<double>(text.size()) / 1e6);
  const plat::RegistryStore store(path);

  Rewrite(path, text);
  Measure("fresh: first value (StartMessage)", [&] { (void)store.GetDword(kParam, "StartMessage"); });
  Rewrite(path, text);
  Measure("fresh: terminal start (StartMessage, two access words)", [&] {
    (void)store.GetDword(kParam, "StartMessage");
    (void)store.GetString(kAccess, "Word1");
    (void)store.GetString(kAccess, "Word2");
  });
  Rewrite(path, text);
  Measure("fresh: a key that is not there (KeyExists)", [&] { (void)store.KeyExists(kParam + "\\Missing"); });
  Rewrite(path, text);
  Measure("fresh: subkeys of CLSID (EnumSubKeys)", [&] { (void)store.EnumSubKeys(kClasses); });
  Rewrite(path, text);
  Measure("fresh: one value written (SetDword)", [&] {
    plat::RegistryStore writable(path);
    (void)writable.SetDword(kParam, "StartMessage", 0);
  });
  Rewrite(path, text);
  MeasureClearCommand(path);
  Rewrite(path, text);
  Settle();
  const auto firstRead = [&] { (void)store.GetDword(kParam, "StartMessage"); };
  Measure("settled: first value", firstRead);
  Measure("settled: 1000 values after the first (GetDword)", [&] {
    for (int i = 0; i < 1000; ++i) (void)store.GetDword(kParam, "StartMessage");
  }, firstRead);
  Measure("settled: 100 absent keys after the first (KeyExists)", [&] {
    for (int i = 0; i < 100; ++i) (void)store.KeyExists(kParam + "\\Missing");
  }, firstRead);
}

// One key holding many values (the access-word key with every value ever set beside the words).
void BenchStoreValues(const std::string& folder, int values) {
  const std::string path = folder + "/registry.ini";
  std::string text = "[" + kParam + "]\r\nStartMessage=dword:00000001\r\n\r\n[" + kAccess + "]\r\n";
  char line[96];
  for (int i = 0; i < values; ++i) {
    std::snprintf(line, sizeof line, "Value%d=\"pbkdf2-sha256$1$c2FsdA==$%d\"\r\n", i, i);
    text += line;
  }
  text += "Word1=\"pbkdf2-sha256$1$c2FsdA==$ZGlnZXN0\"\r\n";
  std::printf("settings store, one key with %d values (%.1f MB)\n", values, static_cast<double>(text.size()) / 1e6);
  const plat::RegistryStore store(path);
  Rewrite(path, text);
  Measure("fresh: the last value (GetString)", [&] { (void)store.GetString(kAccess, "Word1"); });
  Rewrite(path, text);
  Measure("fresh: all values (EnumValues)", [&] { (void)store.EnumValues(kAccess); });
  Rewrite(path, text);
  MeasureClearCommand(path);
}

void BenchLanguage(const std::string& folder, int texts) {
  const std::string path = folder + "/Tarvion.ITA";
  const std::string text = LanguageText(texts);
  std::printf("language file, %d texts (%.1f MB)\n", texts, static_cast<double>(text.size()) / 1e6);
  auto read = [&](const char* section, const char* key) {
    return plat::GetPrivateProfileString(section, key, "()----()", 200, path);
  };
  auto menuTexts = [&] {
    char key[8];
    for (int i = 1; i <= 40; ++i) {
      std::snprintf(key, sizeof key, "S%03d", i);
      (void)read("STRINGHE_MENU", key);
    }
  };

  Rewrite(path, text);
  Measure("fresh: first text", [&] { (void)read("ERRORI", "S2"); });
  Rewrite(path, text);
  Measure("fresh: 40 menu texts", menuTexts);
  Rewrite(path, text);
  Measure("fresh: section names", [&] { (void)plat::GetPrivateProfileSectionNames(path); });
  Rewrite(path, text);
  Measure("fresh: the keys of ERRORI (key list)", [&] {
    std::vector<char> buffer(static_cast<size_t>(texts) * 12 + 1024);
    (void)plat::GetPrivateProfileString("ERRORI", nullptr, "", buffer.data(),
                                        static_cast<uint32_t>(buffer.size()), path);
  });
  Settle();
  const auto firstText = [&] { (void)read("ERRORI", "S2"); };
  Measure("settled: first text", firstText);
  Measure("settled: 40 menu texts", menuTexts);
  Measure("settled: 1000 texts of four sections after the first", [&] {
    for (int i = 0; i < 250; ++i) {
      (void)read("VIS_TEMP", "S007");
      (void)read("MESSAGGI", "s001");
      (void)read("ERRORI", "s500000");
      (void)read("INFORMAZIONI", "S040");
    }
  }, firstText);
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> values;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;
    values.push_back(static_cast<int>(v));
    p = *end == ',' ? end + 1 : end;
  }
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sections = {4000, 16000, 32000};
  int texts = 1000000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sections") == 0) sections = ParseList(argv[i + 1]);
    else if (std::strcmp(argv[i], "--texts") == 0) texts = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--limit") == 0) g_limitSeconds = std::atoi(argv[i + 1]);
  }
  char folder[] = "/tmp/kelvast-ini-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  for (int n : sections) BenchStore(folder, n);
  for (int n : sections) BenchStoreValues(folder, n);
  if (texts > 0) BenchLanguage(folder, texts);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
