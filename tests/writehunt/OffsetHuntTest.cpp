// The offset dialog hunted: random boards (a resistive or a type K board at a random temperature,
// thresholds anywhere in their word, erased to 0x3FFF now and then), random entries (far, near,
// garbage, none), SET or RESET, clicks before the reading, and a line cut after 0 to 2 of the
// three writes, answered with Retry or Cancel. After every round: no frame broke the wire rules;
// no word but the offset and the two thresholds changed; a refusal changed nothing; a write that
// ended without a box reached the board whole, with every threshold showing where it did before
// (within a count) and word 48 reading back as the offset the dialog goes by (never as none when
// an offset was asked for); after a cut, the board is untouched, whole after Retry, or the user
// was told that part of the write did not arrive. Some rounds put another board on the port
// (silently before the write, or while the Retry box is up): it gets nothing.
// KELVAST_WRITEHUNT_ROUNDS / _SEED ask for more or others.
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "COffsetDlg.h"
#include "BoardSwap.h"
#include "HuntSettings.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/BoardCalibration.h"
#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"

namespace {

using hunt::EnvInt;
using hunt::Value;

// The Pt100 curve (R0 = 100 ohm), written out here rather than taken from the conversions.
double CurveOhms(double t) {
  const double a = 3.9083e-3, b = -5.775e-7, c = t < 0 ? -4.183e-12 : 0.0;
  return 100.0 * (1 + a * t + b * t * t + c * (t - 100) * t * t * t);
}
double CurveDegrees(double ohms) {
  const double a = 3.9083e-3, b = -5.775e-7;
  return (-a + std::sqrt(a * a - 4 * b * (1 - ohms / 100.0))) / (2 * b);
}

class OffsetHunt : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s13", "NO ANSWER"}, {"s225", "NOT ALL WRITTEN"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s43", "OTHER BOARD: %1", g_languageFile));
  }
  static bool Enabled(COffsetDlg& dlg, int id) { return dlg.GetDlgItem(id)->isEnabled(); }
  static void Press(COffsetDlg& dlg, int id) {
    auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(id));
    ASSERT_NE(button, nullptr);
    button->click();
  }
};

TEST_F(OffsetHunt, EntriesBoardsAndCutLines) {
  const int rounds = EnvInt("KELVAST_WRITEHUNT_ROUNDS", 8);
  const auto base = static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3001));
  std::vector<std::string> findings;
  int driven = 0;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = base + 8000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const bool resistive = rng() % 2;
    const double degrees = resistive ? -40.0 + rng() % 300 : 20.0 + rng() % 900;
    g_serialLink.DisattivaComunicazione();
    sim::SimKelvastD& device = StartKelvastD(resistive ? FAMILY_RESISTIVE : FAMILY_TC_K, degrees);
    for (uint8_t w : {EE_THRESHOLD_MAX, EE_THRESHOLD_MIN}) {
      const unsigned pick = rng() % 8;
      if (pick == 0) device.SetWord(w, 0x3FFF);
      if (pick == 1) device.SetWord(w, static_cast<uint16_t>(rng() % 0x4000));
    }
    if (rng() % 4 == 0) device.SetWord(EE_DISPLAY_OFFSET, 0x3FFF);
    OpenLinkAsAtStartUp();
    const bool reset = rng() % 3 == 0, early = rng() % 8 == 0, retry = rng() % 2;
    static const double nears[] = {0, 0.5, 2, -3, 10, -25, 49.9, 50, -50, 120};
    static const char* garbage[] = {"", "-", "99999999", "-0"};
    // Most rounds cut the line inside the write: that is where a batch comes apart.
    const int cutAfter = rng() % 3 != 0 ? static_cast<int>(rng() % 3) : -1;
    const bool useGarbage = rng() % 8 == 0;
    const double near = nears[rng() % 10];
    const char* junk = garbage[rng() % 4];
    const MemoryImage before = device.Memory();
    const hunt::BoardSwap swap = hunt::DrawBoardSwap(seed, before);
    bool swapped = false;
    auto putOtherBoard = [&] {
      device.SetMemory(swap.board);
      swapped = true;
    };
    m_answer = [&](const plat::MessageBoxCall& call) {
      if (call.text.startsWith(QStringLiteral("NO ANSWER"))) {
        Requests().Speak();
        // Only the box of a write under way: a reading that failed before the write began is
        // followed by a read of the board at hand, which the write then goes by.
        if (swap.when == hunt::Swap::WhileRetryIsAsked && !swapped && call.text.contains(QStringLiteral("NOT ALL WRITTEN")))
          putOtherBoard();
      }
      return retry ? plat::IDRETRY : plat::IDCANCEL;
    };
    m_boxes.clear();
    double shift = 0, oldOffset = 0, asked = 0, shownAfter = 0;
    bool wrote = false;
    std::string entry;
    COffsetDlg dlg;
    RunDialog(dlg, [&] {
      bool shown = false;
      if (!early) {
        WaitFor([&] {
          Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble(&shown);
          return shown && dlg.ReadyToWrite();
        }, 5000);
      }
      oldOffset = dlg.DisplayOffset();
      const double reading = Caption(dlg, COffsetDlg::IDC_MAIN_VALUE).toDouble();
      entry = useGarbage ? junk : QString::number(std::trunc(reading + near)).toStdString();
      asked = reset ? 0 : std::atof(entry.c_str()) - (reading - oldOffset);
      dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, QString::fromStdString(entry));
      const size_t writes = Requests().Count();
      if (cutAfter >= 0) Requests().SilenceFromWrite(cutAfter);
      if (swap.when == hunt::Swap::BeforeTheWrite) putOtherBoard();
      ++driven;
      Press(dlg, reset ? COffsetDlg::IDC_RESET : COffsetDlg::IDC_SET);
      // The write ends with the buttons back, or with a box; a refused one at once.
      WaitFor([&] {
        bool any = false;
        for (size_t i = writes; i < Requests().Count(); ++i) any = any || Requests().FrameAt(i)[0] > 0xC0;
        wrote = wrote || any;
        return !m_boxes.empty() || (any && Enabled(dlg, COffsetDlg::IDC_SET) && Enabled(dlg, COffsetDlg::IDC_RESET));
      }, 5000);
      if (retry && !m_boxes.empty())
        WaitFor([&] { return Enabled(dlg, COffsetDlg::IDC_SET) && Enabled(dlg, COffsetDlg::IDC_RESET); }, 5000);
      // The offset the board now holds comes back with the read of word 48 that follows a write.
      if (wrote && (m_boxes.empty() || retry)) WaitFor([&] { return dlg.DisplayOffset() != oldOffset; }, 1500);
      shift = dlg.DisplayOffset() - oldOffset;
      shownAfter = dlg.DisplayOffset();
    });
    Requests().Speak();
    const MemoryImage after = device.Memory();

    std::ostringstream label;
    label << "offset round " << round << " seed " << seed << " [" << (resistive ? "resistive" : "type K") << " at "
          << degrees << (reset ? " RESET" : " SET") << " entry=\"" << entry << "\"" << (early ? " early" : "")
          << " cut=" << cutAfter << (retry ? " Retry" : " Cancel") << " max=" << before[1] << " min=" << before[0]
          << " offset=" << before[EE_DISPLAY_OFFSET / 2]
          << (swapped ? swap.when == hunt::Swap::BeforeTheWrite ? " other board before the write"
                                                                : " other board at Retry"
                      : "")
          << "]: ";
    auto find = [&](const std::string& what) { findings.push_back(label.str() + what); };
    for (const std::string& broken : device.WireLog().Entries()) find("wire: " + broken);
    if (swapped) {
      // The board put on the port gets nothing of the write worked out on the first.
      for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != swap.board[i]) find("the other board's word " + std::to_string(i * 2) + " changed");
      continue;
    }
    for (size_t i = 0; i < after.size(); ++i)
      if (i * 2 != EE_DISPLAY_OFFSET && i * 2 != EE_THRESHOLD_MAX && i * 2 != EE_THRESHOLD_MIN && after[i] != before[i])
        find("word " + std::to_string(i * 2) + " outside the write changed");
    bool noAnswer = false, partly = false;
    for (const auto& b : m_boxes) {
      noAnswer = noAnswer || b.text.startsWith(QStringLiteral("NO ANSWER"));
      partly = partly || b.text.contains(QStringLiteral("NOT ALL WRITTEN"));
    }
    const bool changed = after != before;
    if (!m_boxes.empty() && !noAnswer && changed) find("a refusal changed the board");
    if (noAnswer && !retry && changed && !partly) find("a cut write changed the board and the user was not told");
    const bool whole = m_boxes.empty() || (noAnswer && retry);
    if (whole && wrote && resistive) {
      // Each threshold shows where it did: its temperature less the offset's shift, on line A.
      const CalibrationLine lineA = CalibrationLine::LineA(before);
      for (uint8_t w : {EE_THRESHOLD_MAX, EE_THRESHOLD_MIN}) {
        if (shift == 0) {
          if (after[w / 2] != before[w / 2]) find("threshold " + std::to_string(w) + " moved with no shift");
          continue;
        }
        const double moved =
            (CurveOhms(CurveDegrees(lineA.Value(Value(before, w))) - shift) - lineA.Value(0)) / lineA.Slope();
        if (std::abs(Value(after, w) - moved) > 1.0)
          find("threshold " + std::to_string(w) + " holds " + std::to_string(Value(after, w)) + ", it should be near " +
               std::to_string(moved));
      }
    }
    if (whole && wrote && !CValueCodec::Fits16(Value(after, EE_DISPLAY_OFFSET))) find("offset word out of range");
    if (whole && wrote) {
      // The offset the dialog goes by is the one the board's word reads back as, and an offset
      // asked for never reads back as none.
      const double held = BoardCalibration::FromMemory(after).DisplayOffset();
      if (held != shownAfter)
        find("the dialog goes by an offset of " + std::to_string(shownAfter) + ", the board's word reads " +
             std::to_string(held));
      if (std::abs(asked) >= 1.0 && held == 0) find("an offset of " + std::to_string(asked) + " reads back as none");
    }
  }
  EXPECT_GE(driven * 2, rounds);
  std::ostringstream all;
  for (const std::string& s : findings) all << "  " << s << "\n";
  EXPECT_TRUE(findings.empty()) << "offset: " << findings.size() << " finding(s)\n" << all.str();
}

}  // namespace
