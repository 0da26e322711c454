// The parameter write hunted with random entries and a line that dies after some confirmed
// frames, answered with Yes (the line is back) or No. After every round: no frame broke the wire
// rules (the simulator's own check fails the test); a refusal left the device as it was; entries
// that need no correction reach the device exactly, whole after Yes or a clean write; after No
// every byte holds its old or its new value, and a set point left with one new and one old byte
// is named as partly written. KELVAST_WRITEHUNT_ROUNDS and KELVAST_WRITEHUNT_SEED ask for more
// or other rounds.
#include <QComboBox>
#include <QLineEdit>
#include <cmath>
#include <utility>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../writehunt/HuntSettings.h"
#include "ConfigToolFixture.h"
#include "forms/FormTimer.h"
#include "protocol/SCommands.h"

namespace {

using hunt::EnvInt;

class ParameterWriteHunt : public ConfigToolFixture {};

TEST_F(ParameterWriteHunt, EntriesAndCutLines) {
  const int rounds = EnvInt("KELVAST_WRITEHUNT_ROUNDS", 24);
  const auto base = static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3001));
  AttachDevice(4, true);
  WriteIni(Ini(1, "porta_com=COM4"));
  Form1& f = LoadForm();
  std::vector<std::string> findings;
  int driven = 0;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = base + 7000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const bool pt100 = rng() % 2;
    Device().SetByte(SADDR_SENSOR_TYPE, pt100 ? 1 : 0);
    Device().SetWord(SADDR_THRESHOLD_MAX, static_cast<uint16_t>(rng() % 0x10000));
    Device().SetWord(SADDR_THRESHOLD_MIN, static_cast<uint16_t>(rng() % 0x10000));
    for (uint16_t a : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD}) Device().SetByte(a, static_cast<uint8_t>(rng() % 2));
    AnswerOnly(-1);
    f.Com_LETT_Click();
    f.Timer1->SetEnabled(false);
    if (!f.ParametersRead()) {
      findings.push_back("round " + std::to_string(round) + ": the read failed");
      continue;
    }
    // Sound entries in about half the rounds; else edges, values past a word, and garbage.
    static const char* odd[] = {"500.1", "600",  "1100.5", "1500",  "-100.1", "-150", "99999", "-40000",
                                "3276.8", "abc", "",       "1e5",   "0.05",   "2.5",  "-0",    "65535"};
    const double high = pt100 ? 500 : 1100, low = pt100 ? -100 : -1000;
    auto sound = [&] {
      const double v = low + static_cast<double>(rng() % static_cast<unsigned>((high - low) * 10 + 1)) / 10;
      std::ostringstream s;
      s << (pt100 ? v : std::trunc(v));
      return s.str();
    };
    const bool soundMax = rng() % 4 != 0, soundMin = rng() % 4 != 0;
    std::string maxText = soundMax ? sound() : odd[rng() % 16], minText = soundMin ? sound() : odd[rng() % 16];
    // Two sound entries mostly come in order, so that most rounds have one right result.
    if (soundMax && soundMin && rng() % 4 != 0 && std::stod(minText) > std::stod(maxText)) std::swap(maxText, minText);
    const int lists[3] = {static_cast<int>(rng() % 2), static_cast<int>(rng() % 2),
                          rng() % 12 == 0 ? -1 : static_cast<int>(rng() % 2)};
    // Answers before the line dies: the check before the batch takes the first two (three when a
    // set point is left as read, which random entries seldom do), so 0 cuts it there, 2 mostly
    // cuts at address 3 and most cuts fall inside the set points' bytes (addresses 6 to 9).
    static const int cuts[] = {0, 2, 4, 5, 6, 7, 8};
    const int cut = rng() % 3 != 0 ? cuts[rng() % 7] : -1;
    const bool yes = rng() % 2;
    f.TextI[0]->setText(QString::fromStdString(maxText));
    f.TextI[1]->setText(QString::fromStdString(minText));
    f.Combo2->setCurrentIndex(lists[0]);
    f.Combo3->setCurrentIndex(lists[1]);
    f.Combo1->setCurrentIndex(lists[2]);

    // Entries that need no correction have one right result.
    const double unit = pt100 ? 10 : 1;
    char* endMax = nullptr;
    char* endMin = nullptr;
    const double maxValue = std::strtod(maxText.c_str(), &endMax), minValue = std::strtod(minText.c_str(), &endMin);
    const bool plain = !maxText.empty() && !minText.empty() && *endMax == 0 && *endMin == 0 &&
                       maxText.find('e') == std::string::npos && minText.find('e') == std::string::npos &&
                       maxValue <= high && minValue <= maxValue && minValue >= low && lists[2] >= 0;
    std::array<int, 10> want{};
    if (plain) {
      want[SADDR_ACTION] = lists[0];
      want[SADDR_EMERGENCY] = lists[1];
      want[SADDR_HOLD] = lists[2];
      for (auto [address, v] : {std::pair{SADDR_THRESHOLD_MAX, maxValue}, std::pair{SADDR_THRESHOLD_MIN, minValue}}) {
        const auto bits = static_cast<uint16_t>(static_cast<int16_t>(std::nearbyint(v * unit)));
        want[address] = bits >> 8;
        want[address + 1] = bits & 0xFF;
      }
    }

    const sim::SimKelvastT::ByteMap before = Device().Map();
    m_boxes.clear();
    std::vector<QString> questions;
    bool refused = false;
    plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      if ((call.style & plat::MB_YESNO) != plat::MB_YESNO) {
        refused = true;
        return plat::IDOK;
      }
      questions.push_back(call.text);
      if (!yes) return plat::IDNO;
      AnswerOnly(-1);  // the line is back
      return plat::IDYES;
    });
    AnswerOnly(cut);
    ++driven;
    f.Comm_IM_Click();
    AnswerOnly(-1);
    const sim::SimKelvastT::ByteMap after = Device().Map();

    std::ostringstream label;
    label << "round " << round << " seed " << seed << " [" << (pt100 ? "Pt100" : "thermocouple") << " max=\""
          << maxText << "\" min=\"" << minText << "\" lists=" << lists[0] << lists[1] << lists[2] << " cut=" << cut
          << (yes ? " Yes" : " No") << "]: ";
    auto find = [&](const std::string& what) { findings.push_back(label.str() + what); };
    if (refused && after != before) find("a refusal left the device changed");
    if (!refused && plain) {
      const bool endedWhole = questions.empty() || yes;
      for (int a = SADDR_ACTION; a <= SADDR_THRESHOLD_MIN + 1; ++a) {
        if (endedWhole && after[a] != want[a])
          find("byte " + std::to_string(a) + " holds " + std::to_string(after[a]) + ", asked " + std::to_string(want[a]));
        if (!endedWhole && after[a] != before[a] && after[a] != want[a])
          find("byte " + std::to_string(a) + " holds " + std::to_string(after[a]) + ", neither old nor asked");
      }
      if (!endedWhole) {
        for (int hi : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN}) {
          const bool newHigh = after[hi] != before[hi], oldLow = after[hi + 1] == before[hi + 1] && want[hi + 1] != before[hi + 1];
          if (newHigh && oldLow && !questions.back().contains(QStringLiteral("scritto solo in parte")))
            find("a set point was left half written and the question does not say so");
        }
      }
    }
    if (!plain && !refused && (questions.empty() || yes)) {
      // A corrected write: each set point still goes out whole, as the entry shows it.
      for (int hi : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN}) {
        const int e = hi == SADDR_THRESHOLD_MAX ? 0 : 1;
        const double shown = f.TextI[e]->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
        const auto bits = static_cast<uint16_t>(static_cast<int16_t>(std::nearbyint(shown * unit)));
        if (Device().Word(static_cast<uint16_t>(hi)) != bits)
          find("set point at " + std::to_string(hi) + " holds " + std::to_string(Device().Word(static_cast<uint16_t>(hi))) +
               ", the entry shows " + f.TextI[e]->text().toStdString());
      }
    }
  }
  EXPECT_EQ(driven, rounds);
  std::ostringstream all;
  for (const std::string& s : findings) all << "  " << s << "\n";
  EXPECT_TRUE(findings.empty()) << "parameter write: " << findings.size() << " finding(s)\n" << all.str();
}

}  // namespace
