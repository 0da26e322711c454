// The live display's write over the direct link to a Kelvast(T) hunted: random boards (Pt100 or
// thermocouple, some of the written bytes erased to 0xFF), random MAX and MIN entries (whole,
// decimal, negative, past 16 bits, huge, garbage, MIN above MAX), random or untouched lists, a
// click before the device's values were read, a line cut after 0 to 6 acknowledged writes (also
// between the two bytes of a word, and with the write stored but its reply lost), Retry or Cancel.
// After every round: no frame broke the wire rules; no byte but the written ones changed; a
// refusal sent nothing; no write went out after the failure the user was asked about; a failure
// was never passed over in silence; every byte written holds what the user chose or typed
// (truncated), what the device held, or MAX for a MIN above it, and when a device that does not
// store one byte's writes leaves it otherwise, the user was told so; after Cancel a changed board
// was explained. KELVAST_WRITEHUNT_ROUNDS / _SEED ask for more or other rounds.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "DirectHuntBoard.h"
#include "HuntSettings.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/SCommands.h"
#include "ui/Resources.h"

namespace {

using hunt::EnvInt;

// An entry as the device would hold it: the whole part of a number 0..65535; nothing otherwise.
std::optional<uint16_t> Whole(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != 0) return std::nullopt;
  const double whole = std::trunc(value);
  if (!std::isfinite(whole) || whole < 0 || whole > 65535) return std::nullopt;
  return static_cast<uint16_t>(whole);
}

uint16_t WordOf(const sim::SimKelvastT::ByteMap& map, uint16_t address) {
  return static_cast<uint16_t>(map[address] << 8 | map[address + 1]);
}

class DirectLinkHunt : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s13", "NO ANSWER"}, {"s224", "OUT OF 0..65535"}, {"s225", "NOT ALL WRITTEN"},
             {"s226", "NOT READ YET"}, {"s260", "NOT KEPT: %s"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    // No Kelvast(D) answers on the library link: its failure needs no long wait.
    g_deviceLink.SetSendTimeout(200);
  }
};

TEST_F(DirectLinkHunt, EntriesErasedBytesEarlyClicksAndCutLines) {
  const int rounds = EnvInt("KELVAST_WRITEHUNT_ROUNDS", 5);
  const auto base = static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3216));
  const bool verbose = EnvInt("KELVAST_WRITEHUNT_VERBOSE", 0) != 0;
  std::vector<std::string> findings;
  int driven = 0;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = base + 12000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const bool pt100 = rng() % 2;
    auto board = std::make_shared<DirectHuntBoard>(pt100);
    sim::SimKelvastT& device = board->Board();
    device.SetTemperature(pt100 ? 20.0 + rng() % 100 : 100.0 + rng() % 500);
    for (uint16_t a = SADDR_ACTION; a <= SADDR_THRESHOLD_MIN + 1; ++a)
      if (rng() % 5 == 0) device.SetByte(a, 0xFF);
    // Now and then a byte whose writes the device answers and does not store (drawn apart, so
    // that the rounds above stay as they were).
    std::mt19937 keepRng(seed ^ 0x4B45u);
    const int unstored = keepRng() % 3 == 0 ? static_cast<int>(SADDR_ACTION + keepRng() % 7) : -1;
    if (unstored >= 0) device.IgnoreWrites({static_cast<uint16_t>(unstored)});
    sim::SimPort port(board);
    ASSERT_TRUE(port.Start());
    ASSERT_TRUE(port.LinkAt(m_portsDir + "/COM1"));
    theApp.m_linkState = 0;
    g_serialLink.DisattivaComunicazione();
    OpenLinkAsAtStartUp();

    static const char* entries[] = {"0",     "20",  "95.5", "150", "300.9", "65535", "65536", "-1",
                                    "-0.5",  "1e30", "abc", "",    "7e2",   "1200",  "40",    "100"};
    auto entry = [&]() -> std::string {
      if (rng() % 4 != 0) return std::to_string(rng() % 400);
      return entries[rng() % 16];
    };
    const bool early = rng() % 6 == 0;
    const bool typeMax = rng() % 4 != 0, typeMin = rng() % 4 != 0;
    std::string maxText = entry(), minText = entry();
    // Mostly in order, so that most rounds reach the board.
    const auto wholeMax = Whole(maxText), wholeMin = Whole(minText);
    if (wholeMax && wholeMin && *wholeMin > *wholeMax && rng() % 4 != 0) std::swap(maxText, minText);
    int lists[3] = {-1, -1, -1};  // action, emergency, hold: the entry chosen, -1 untouched
    for (int& l : lists)
      if (rng() % 2) l = static_cast<int>(rng() % 2);
    // 0..6: before any of the seven write frames, also between the two bytes of each word.
    const int cutAfter = rng() % 3 != 0 ? static_cast<int>(rng() % 7) : -1;
    const bool storeFirst = rng() % 3 == 0;
    const bool retry = rng() % 2;
    m_answer = [&](const plat::MessageBoxCall& call) {
      if (call.text.startsWith(QStringLiteral("NO ANSWER"))) {
        board->Speak();
        return retry ? plat::IDRETRY : plat::IDCANCEL;
      }
      return plat::IDOK;
    };
    const sim::SimKelvastT::ByteMap before = device.Map();
    m_boxes.clear();
    bool reached = false, failed = false;
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      if (!WaitFor([&] { return theApp.m_linkState == LINK_DIRECT_ACTIVE; }, 15000)) return;
      if (!early && !WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 15000)) return;
      reached = true;
      if (typeMax) dlg.SetDlgItemText(IDC_TV_MAX, QString::fromStdString(maxText));
      if (typeMin) dlg.SetDlgItemText(IDC_TV_MIN, QString::fromStdString(minText));
      static const int ids[3] = {IDC_TV_ACTION, IDC_TV_EMERGENCY, IDC_TV_HOLD};
      for (int i = 0; i < 3; ++i)
        if (lists[i] >= 0) dlg.Combo(ids[i]).SetCurSel(lists[i]);
      board->CutAfterWrites(cutAfter, storeFirst);
      ++driven;
      // The direct-link write runs inside the click; a failure is shown at the link's next tick.
      Click(dlg, IDC_TV_WRITE);
      failed = theApp.m_linkState == LINK_DIRECT_FAILED;
      if (failed) {
        WaitFor([&] {
          if (m_boxes.empty()) return false;
          return retry ? theApp.m_linkState == LINK_DIRECT_ACTIVE : !dlg.isVisible();
        }, 20000);
      }
      // The read-back after a write that went whole comes with the next polls.
      if (unstored >= 0 && dlg.isVisible()) {
        WaitFor([&] {
          for (const auto& b : m_boxes)
            if (b.text.startsWith(QStringLiteral("NOT KEPT"))) return true;
          return false;
        }, 4000);
      }
    });
    board->Speak();
    port.Stop();
    const sim::SimKelvastT::ByteMap after = device.Map();
    const std::vector<DirectHuntBoard::Write> writes = board->Writes();

    std::ostringstream label;
    label << "direct round " << round << " seed " << seed << " [" << (pt100 ? "Pt100" : "TC") << (early ? " early" : "")
          << " max=" << (typeMax ? "\"" + maxText + "\"" : "-") << " min=" << (typeMin ? "\"" + minText + "\"" : "-")
          << " lists=" << lists[0] << "," << lists[1] << "," << lists[2] << " cut=" << cutAfter
          << (storeFirst ? " stored" : "") << (retry ? " Retry" : " Cancel") << " unstored=" << unstored << "]: ";
    auto find = [&](const std::string& what) { findings.push_back(label.str() + what); };
    if (verbose) {
      std::cout << label.str() << (reached ? "" : "NOT REACHED");
      for (const auto& b : m_boxes) std::cout << " | " << b.text.toStdString();
      std::cout << " writes=" << writes.size() << std::endl;
    }
    if (!reached) {
      find("the direct link never came up");
      continue;
    }

    for (const std::string& broken : device.WireLog().Entries()) find("wire: " + broken);
    for (size_t a = 0; a < after.size(); ++a)
      if ((a < SADDR_ACTION || a > SADDR_THRESHOLD_MIN + 1) && after[a] != before[a])
        find("byte " + std::to_string(a) + " outside the write changed");

    bool noAnswer = false, told = false, warned = false, refused = false, notKept = false;
    const QString warning = plat::Resources::LoadString(IDS_LIMITS_WARNING_ITA);
    for (const auto& b : m_boxes) {
      if (b.text.startsWith(QStringLiteral("NO ANSWER"))) {
        noAnswer = true;
        told = told || b.text.contains(QStringLiteral("NOT ALL WRITTEN"));
      } else if (b.text == warning) {
        warned = true;
      } else if (b.text.startsWith(QStringLiteral("NOT KEPT"))) {
        notKept = true;
      } else {
        refused = true;
      }
    }
    const bool changed = after != before;
    if (refused && !writes.empty()) find("a refused write sent " + std::to_string(writes.size()) + " frame(s)");
    if (refused && changed) find("a refusal changed the board");

    // Lost frames belong to the one exchange that failed: a byte, or the two bytes of a word.
    uint16_t lostLow = 0xFFFF, lostHigh = 0;
    bool anyLost = false;
    for (const auto& w : writes)
      if (w.lost) {
        anyLost = true;
        lostLow = std::min(lostLow, w.address);
        lostHigh = std::max(lostHigh, w.address);
      }
    if (anyLost && lostHigh - lostLow > (lostLow == SADDR_THRESHOLD_MAX || lostLow == SADDR_THRESHOLD_MIN ? 1 : 0))
      find("writes went out after the failure (addresses " + std::to_string(lostLow) + " to " + std::to_string(lostHigh) + ")");
    if (anyLost && !noAnswer) find("a write that was not answered was reported as done");
    if (noAnswer && !retry && changed && !told) find("a cut write changed the board and the user was not told");

    // What each written byte may hold.
    auto listByte = [&](int i, uint16_t address) -> int {
      if (lists[i] < 0) return before[address] != 0 ? 1 : 0;  // the device's own setting
      return i == 0 ? (lists[i] == 0 ? 1 : 0) : (lists[i] == 1 ? 1 : 0);
    };
    const int expectedAction = listByte(0, SADDR_ACTION), expectedEmergency = listByte(1, SADDR_EMERGENCY),
              expectedHold = listByte(2, SADDR_HOLD);
    const std::optional<uint16_t> typedMax = typeMax ? Whole(maxText) : WordOf(before, SADDR_THRESHOLD_MAX);
    const std::optional<uint16_t> typedMin = typeMin ? Whole(minText) : WordOf(before, SADDR_THRESHOLD_MIN);
    // A byte that moved holds what was asked, whatever became of the rest of the write.
    auto checkByte = [&](uint16_t address, int expected, const char* name) {
      if (after[address] != before[address] && after[address] != expected)
        find(std::string(name) + " holds " + std::to_string(after[address]) + ", expected " + std::to_string(expected));
    };
    checkByte(SADDR_ACTION, expectedAction, "action");
    checkByte(SADDR_EMERGENCY, expectedEmergency, "emergency");
    checkByte(SADDR_HOLD, expectedHold, "hold");
    const bool whole = !refused && !writes.empty() && (!noAnswer || retry);
    if (whole) {
      // What the board holds against what was asked: a byte the device did not store must have
      // been named to the user, and only then.
      std::vector<std::string> mismatches;
      if (after[SADDR_ACTION] != expectedAction || after[SADDR_EMERGENCY] != expectedEmergency ||
          after[SADDR_HOLD] != expectedHold)
        mismatches.push_back("lists hold " + std::to_string(after[SADDR_ACTION]) + "," +
                             std::to_string(after[SADDR_EMERGENCY]) + "," + std::to_string(after[SADDR_HOLD]) +
                             ", expected " + std::to_string(expectedAction) + "," + std::to_string(expectedEmergency) +
                             "," + std::to_string(expectedHold));
      if (!typedMax || !typedMin) {
        find("a threshold the device cannot hold was written");
      } else {
        const uint16_t max = *typedMax, min = std::min(*typedMin, *typedMax);
        const uint16_t gotMax = WordOf(after, SADDR_THRESHOLD_MAX), gotMin = WordOf(after, SADDR_THRESHOLD_MIN);
        if (gotMax != max || gotMin != min)
          mismatches.push_back("MAX/MIN hold " + std::to_string(gotMax) + "/" + std::to_string(gotMin) +
                               ", expected " + std::to_string(max) + "/" + std::to_string(min));
        if (*typedMin > *typedMax && !warned) find("MIN above MAX was not warned about");
      }
      for (const std::string& m : mismatches)
        if (unstored < 0 || !notKept) find(m + (unstored < 0 ? "" : " and the user was not told"));
      if (notKept && mismatches.empty()) find("values named as not kept though the board holds them all");
    } else if (changed && typedMax && typedMin) {
      // A write cut short: each byte of a threshold holds what it held or what was asked (a word
      // may be left with one new byte when the line died between its two frames).
      const uint16_t asked[2] = {*typedMax, std::min(*typedMin, *typedMax)};
      const uint16_t addresses[2] = {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN};
      for (int i = 0; i < 2; ++i) {
        const uint16_t a = addresses[i];
        const uint8_t wanted[2] = {static_cast<uint8_t>(asked[i] >> 8), static_cast<uint8_t>(asked[i] & 0xFF)};
        for (int b = 0; b < 2; ++b)
          if (after[a + b] != before[a + b] && after[a + b] != wanted[b])
            find("byte " + std::to_string(a + b) + " holds " + std::to_string(after[a + b]) + ", neither held nor asked");
      }
    }
  }
  EXPECT_GE(driven * 2, rounds);
  std::ostringstream all;
  for (const std::string& s : findings) all << "  " << s << "\n";
  EXPECT_TRUE(findings.empty()) << "direct link: " << findings.size() << " finding(s)\n" << all.str();
}

}  // namespace
