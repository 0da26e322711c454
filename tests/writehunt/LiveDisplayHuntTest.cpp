// The live display's write over the library link hunted: random boards (resistive, type K, type
// J, some calibration words and thresholds erased to 0x3FFF), random entries (edges of what each
// sensor measures, past them, garbage, MIN above MAX), any action, a line cut after 0 to 5 writes
// answered with Retry or Cancel. After every round: no frame broke the wire rules; no word but
// the thresholds, the action, the gain, the flags and the sensor type changed; a refusal changed
// nothing; every word written holds a value its meaning allows; word 52, whose lists are left
// alone, keeps what the board held; after Cancel a changed board was explained. Some rounds put
// another board on the port (silently before the write, or while the Retry box is up): it gets
// nothing. KELVAST_WRITEHUNT_ROUNDS / _SEED ask for more or other rounds.
//
// A second hunt ends the write otherwise: the session ends (the program's closing) as the board
// takes some request after the button (a read of the check before the write, or a word of it),
// the user closes the window then, or the line fails as the button is
// pressed, before the write begins, and Retry finds the same board or another. Each round first
// writes the same entries into the same board cleanly; the oracle: a write that ended by itself
// without a box leaves exactly what the clean write left, a closing leaves the board whole (as the
// clean write left it, or untouched), another board gets nothing.
#include <QString>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QTest>
#include <QTimer>
#include <optional>

#include "CMainFrame.h"
#include "CTempViewDlg.h"
#include "BoardSwap.h"
#include "HuntSettings.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"

namespace {

using hunt::EnvInt;
using hunt::Value;

class LiveDisplayHunt : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    for (auto [key, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"s9", "CHECK"}, {"s10", "BAD ACTION"}, {"s11", "BAD SENSOR"}, {"s12", "RANGE %.*f TO %.*f"},
             {"s13", "NO ANSWER"}, {"s33", "MAX NOT ABOVE MIN"}, {"s221", "TOO LARGE"},
             {"s222", "NO CALIBRATION"}, {"s225", "NOT ALL WRITTEN"}})
      ASSERT_TRUE(plat::WritePrivateProfileString("ERRORI", key, text, g_languageFile));
    ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s43", "OTHER BOARD: %1", g_languageFile));
  }
};

TEST_F(LiveDisplayHunt, EntriesBoardsAndCutLines) {
  const int rounds = EnvInt("KELVAST_WRITEHUNT_ROUNDS", 8);
  const auto base = static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3001));
  std::vector<std::string> findings;
  int driven = 0;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = base + 9000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const int family = static_cast<int>(rng() % 3);
    const bool resistive = family == FAMILY_RESISTIVE;
    const double degrees = resistive ? 0.0 + rng() % 200 : 50.0 + rng() % 700;
    g_serialLink.DisattivaComunicazione();
    sim::SimKelvastD& device = StartKelvastD(family, degrees);
    static const uint8_t calibration[] = {EE_THRESHOLD_MIN, EE_THRESHOLD_MAX, EE_CAL_04, EE_CAL_10, EE_CAL_12,
                                          EE_CAL_14,        EE_CAL_16,        EE_CAL_20, EE_CAL_22, EE_FLAGS};
    for (uint8_t w : calibration)
      if (rng() % 30 == 0) device.SetWord(w, 0x3FFF);
    // Word 52 as boards hold it (drawn apart, so that the rounds above stay as they were): the
    // lists are never touched here, so a write must leave it as it is.
    std::mt19937 flagsRng(seed ^ 0x5252u);
    static const uint16_t flags[] = {22, 1, 257, 278, 5 * 256 + 22};
    if (flagsRng() % 2) device.SetWord(EE_FLAGS, flags[flagsRng() % 5]);
    OpenLinkAsAtStartUp();
    static const char* entries[] = {"0",    "20",   "95.5", "150",  "300",  "310", "310.1", "-60",
                                    "-61",  "850",  "851",  "1200", "1201", "-1",  "abc",   "99999"};
    auto entry = [&] {
      if (rng() % 2) return std::to_string(resistive ? -20 + static_cast<int>(rng() % 300) : static_cast<int>(rng() % 800));
      return std::string(entries[rng() % 16]);
    };
    std::string maxText = entry(), minText = entry();
    // Mostly in order, so that most rounds reach the board.
    char* endMax = nullptr;
    char* endMin = nullptr;
    const double maxValue = std::strtod(maxText.c_str(), &endMax), minValue = std::strtod(minText.c_str(), &endMin);
    if (*endMax == 0 && *endMin == 0 && minValue > maxValue && rng() % 4 != 0) std::swap(maxText, minText);
    const int tcType = rng() % 8 == 0 ? static_cast<int>(rng() % 2) : family - 1;
    const int action = static_cast<int>(rng() % 2);
    const int cutAfter = rng() % 3 != 0 ? static_cast<int>(rng() % 6) : -1;
    const bool retry = rng() % 2;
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
    bool wrote = false;
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      auto buttonOn = [&] {
        plat::Control* c = dlg.GetControl(IDC_TV_WRITE);
        return c && c->Widget()->isEnabled();
      };
      if (!WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165" && buttonOn(); }, 5000)) return;
      dlg.SetDlgItemText(IDC_TV_MAX, QString::fromStdString(maxText));
      dlg.SetDlgItemText(IDC_TV_MIN, QString::fromStdString(minText));
      dlg.Combo(IDC_TV_ACTION).SetCurSel(action);
      if (!resistive) dlg.Combo(IDC_TV_TC_TYPE).SetCurSel(tcType);
      const size_t from = Requests().Count();
      if (cutAfter >= 0) Requests().SilenceFromWrite(cutAfter);
      if (swap.when == hunt::Swap::BeforeTheWrite) putOtherBoard();
      ++driven;
      Click(dlg, IDC_TV_WRITE);
      auto anyWrite = [&] {
        for (size_t i = from; i < Requests().Count(); ++i)
          if (Requests().FrameAt(i)[0] > 0xC0) return true;
        return false;
      };
      WaitFor([&] { return !m_boxes.empty() || (anyWrite() && buttonOn()); }, 5000);
      if (retry && !m_boxes.empty()) WaitFor([&] { return anyWrite() && buttonOn(); }, 5000);
      wrote = anyWrite();
    });
    Requests().Speak();
    const MemoryImage after = device.Memory();

    std::ostringstream label;
    label << "live display round " << round << " seed " << seed << " [family " << family << " at " << degrees
          << " max=\"" << maxText << "\" min=\"" << minText << "\" action=" << action << " type=" << tcType << " cut=" << cutAfter
          << (retry ? " Retry" : " Cancel")
          << (swapped ? swap.when == hunt::Swap::BeforeTheWrite ? " other board before the write"
                                                                : " other board at Retry"
                      : "")
          << "]: ";
    auto find = [&](const std::string& what) { findings.push_back(label.str() + what); };
    if (EnvInt("KELVAST_WRITEHUNT_VERBOSE", 0)) { std::cout << label.str(); for (const auto& b : m_boxes) std::cout << " | " << b.text.toStdString() << "/" << b.caption.toStdString() << "/" << b.style; std::cout << " wrote=" << wrote << " driven=" << driven << std::endl; }
    for (const std::string& broken : device.WireLog().Entries()) find("wire: " + broken);
    if (swapped) {
      // The board put on the port gets nothing of the write worked out on the first.
      for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != swap.board[i]) find("the other board's word " + std::to_string(i * 2) + " changed");
      continue;
    }
    static const uint8_t written[] = {EE_THRESHOLD_MIN, EE_THRESHOLD_MAX, EE_ACTION, EE_TC_GAIN, EE_FLAGS, EE_SENSOR_TYPE};
    for (size_t i = 0; i < after.size(); ++i) {
      bool inWrite = false;
      for (uint8_t w : written) inWrite = inWrite || w / 2 == i;
      if (!inWrite && after[i] != before[i]) find("word " + std::to_string(i * 2) + " outside the write changed");
    }
    bool noAnswer = false, partly = false;
    for (const auto& b : m_boxes) {
      noAnswer = noAnswer || b.text.startsWith(QStringLiteral("NO ANSWER"));
      partly = partly || b.text.contains(QStringLiteral("NOT ALL WRITTEN"));
    }
    const bool changed = after != before;
    if (!m_boxes.empty() && !noAnswer && changed) find("a refusal changed the board");
    if (noAnswer && !retry && changed && !partly) find("a cut write changed the board and the user was not told");
    if (wrote) {
      if (after[EE_ACTION / 2] != before[EE_ACTION / 2] && after[EE_ACTION / 2] != action)
        find("action holds " + std::to_string(after[EE_ACTION / 2]));
      if (after[EE_SENSOR_TYPE / 2] != before[EE_SENSOR_TYPE / 2] && (resistive || after[EE_SENSOR_TYPE / 2] > 2))
        find("sensor type holds " + std::to_string(after[EE_SENSOR_TYPE / 2]));
      if (after[EE_TC_GAIN / 2] != before[EE_TC_GAIN / 2] && Value(after, EE_TC_GAIN) < 1)
        find("gain holds " + std::to_string(Value(after, EE_TC_GAIN)));
      if (after[EE_FLAGS / 2] != before[EE_FLAGS / 2])
        find("word 52 went from " + std::to_string(before[EE_FLAGS / 2]) + " to " + std::to_string(after[EE_FLAGS / 2]) +
             " though its lists were left alone");
    }
  }
  EXPECT_GE(driven * 2, rounds);
  std::ostringstream all;
  for (const std::string& s : findings) all << "  " << s << "\n";
  EXPECT_TRUE(findings.empty()) << "live display: " << findings.size() << " finding(s)\n" << all.str();
}

enum class Ending { Clean, SessionEnd, UserClose, FailsBeforeTheWrite };

TEST_F(LiveDisplayHunt, ClosingsAndFailuresBeforeTheWrite) {
  const int rounds = EnvInt("KELVAST_WRITEHUNT_ROUNDS", 8);
  const auto base = static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3001));
  ASSERT_TRUE(plat::WritePrivateProfileString("CONTROLLO_SCRITTURA", "s80", "WINDOW CLOSED: %1", g_languageFile));
  std::vector<std::string> findings;
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = base + 19000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const int family = static_cast<int>(rng() % 3);
    const bool resistive = family == FAMILY_RESISTIVE;
    const double degrees = resistive ? 0.0 + rng() % 200 : 50.0 + rng() % 700;
    // Entries a write takes, MIN below MAX.
    const int low = resistive ? -20 + static_cast<int>(rng() % 150) : static_cast<int>(rng() % 400);
    const int high = low + 1 + static_cast<int>(rng() % 150);
    const std::string maxText = std::to_string(high), minText = std::to_string(low);
    const int action = static_cast<int>(rng() % 2);
    const int emergency = static_cast<int>(rng() % 3) - 1;  // -1: left as the board holds it
    const auto ending = static_cast<Ending>(1 + rng() % 3);
    // The exchange after the button at which it ends: a read of the board's check or a word.
    const int atRequest = static_cast<int>(rng() % 26);
    const bool otherAtRetry = ending == Ending::FailsBeforeTheWrite && rng() % 2;
    std::mt19937 flagsRng(seed ^ 0x5252u);
    static const uint16_t flags[] = {22, 1, 257, 278, 5 * 256 + 22};
    const uint16_t flagsWord = flags[flagsRng() % 5];

    auto write = [&](Ending how, MemoryImage& before, MemoryImage& other) {
      g_serialLink.DisattivaComunicazione();
      sim::SimKelvastD& device = StartKelvastD(family, degrees);
      device.SetWord(EE_FLAGS, flagsWord);
      before = device.Memory();
      other = hunt::DrawBoardSwap(seed, before).board;
      OpenLinkAsAtStartUp();
      m_boxes.clear();
      m_answer = [&](const plat::MessageBoxCall& call) {
        if (!call.text.startsWith(QStringLiteral("NO ANSWER"))) return plat::IDOK;
        Requests().Speak();
        if (otherAtRetry) device.SetMemory(other);
        return plat::IDRETRY;
      };
      CTempViewDlg dlg;
      CMainFrame frame;
      bool closed = false;
      RunDialog(dlg, [&] {
        auto buttonOn = [&] {
          plat::Control* c = dlg.GetControl(IDC_TV_WRITE);
          return c && c->Widget()->isEnabled();
        };
        if (!WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165" && buttonOn(); }, 5000)) return;
        dlg.SetDlgItemText(IDC_TV_MAX, QString::fromStdString(maxText));
        dlg.SetDlgItemText(IDC_TV_MIN, QString::fromStdString(minText));
        dlg.Combo(IDC_TV_ACTION).SetCurSel(action);
        if (emergency >= 0) dlg.Combo(IDC_TV_EMERGENCY).SetCurSel(emergency);
        auto close = [&] {
          if (how == Ending::SessionEnd)
            frame.EndSession();
          else
            QTest::keyClick(&dlg, Qt::Key_Escape);
          closed = true;
        };
        if (how == Ending::SessionEnd || how == Ending::UserClose)
          Requests().AtRequest(atRequest, [&] { QTimer::singleShot(0, &dlg, close); });
        const size_t from = Requests().Count();
        auto press = [&] { Click(dlg, IDC_TV_WRITE); };
        if (how == Ending::FailsBeforeTheWrite)
          Requests().SilenceAtNextRequest([&] { QTimer::singleShot(0, &dlg, press); });
        else
          press();
        // Over when the window was closed, or when the write's read-back is in and the polling
        // asks again (or a box has said why not).
        WaitFor([&] {
          if (closed) return true;
          if (!dlg.isVisible()) return true;
          const long last = Requests().Find({static_cast<uint8_t>(CMD_EE_WRITE + EE_FLAGS)}, from);
          const bool polled = last >= 0 && Requests().Find({CMD_READ_STATUS}, size_t(last)) >= 0;
          return buttonOn() && (polled || (!m_boxes.empty() && m_boxes.back().text.startsWith("OTHER BOARD")));
        }, 20000);
      });
      Requests().Speak();
      return device.Memory();
    };

    MemoryImage before{}, other{};
    const MemoryImage clean = write(Ending::Clean, before, other);
    const bool cleanBoxes = !m_boxes.empty();
    testing::internal::CaptureStderr();
    const MemoryImage after = write(ending, before, other);
    const std::string told = testing::internal::GetCapturedStderr();

    std::ostringstream label;
    label << "live display closing round " << round << " seed " << seed << " [family " << family << " at " << degrees
          << " max=" << maxText << " min=" << minText << " action=" << action << " emergency=" << emergency << " "
          << (ending == Ending::SessionEnd  ? "session end"
              : ending == Ending::UserClose ? "user close"
                                            : (otherAtRetry ? "fails before the write, other board at Retry"
                                                            : "fails before the write, same board at Retry"))
          << " at request " << atRequest << "]: ";
    auto find = [&](const std::string& what) { findings.push_back(label.str() + what); };
    if (cleanBoxes) continue;  // a write the clean run refused: nothing to compare
    if (otherAtRetry) {
      if (after != other) find("the board put on the port at Retry got something of the write");
      continue;
    }
    if (ending == Ending::FailsBeforeTheWrite) {
      if (after != clean) find("after Retry the board holds other than the clean write left");
      continue;
    }
    if (after != clean && after != before) find("the closing left the board mixed");
    if (!told.empty()) find("a write on a line that answers was named unfinished: " + told);
    for (const plat::MessageBoxCall& b : m_boxes) find("a box at the closing: " + b.text.toStdString());
  }
  std::ostringstream all;
  for (const std::string& s : findings) all << "  " << s << "\n";
  EXPECT_TRUE(findings.empty()) << "live display: " << findings.size() << " finding(s)\n" << all.str();
}

}  // namespace
