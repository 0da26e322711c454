// Boards changed on the port under the calibration, KTY and thermocouple dialogs: a board put in
// place of the one read, silently or while the Retry box of a cut write is up, gets nothing of
// the first board's values, the box says what was not written, and the dialog shows the second
// board's own values. The same board after a cut and Retry ends exactly as a clean write, and a
// board no read can tell from another makes the Retry box say what Retry writes.
#include <QLineEdit>
#include <functional>
#include <memory>
#include <vector>

#include "CCalibrationDlg.h"
#include "CKtyCalDlg.h"
#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "LinkGlobals.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/MemoryMap.h"

namespace {

// A text of the language file, whole.
QString LongText(const char* section, const char* key) {
  return QString::fromStdString(plat::GetPrivateProfileString(section, key, "", 1000, g_languageFile));
}

void SetEdit(plat::DialogBase& dlg, int id, const char* text) {
  qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->setText(text);
}

// How one dialog is led to its write.
struct Driver {
  const char* name;
  int family;
  std::function<std::unique_ptr<plat::DialogBase>()> make;
  int currentField;  // shows a count once the polling runs
  // Enters the values of the write; `capture` takes a point from the board first.
  std::function<void(plat::DialogBase&, bool capture)> prepare;
  int writeButton;
  int words;        // words of the write
  int shownField;   // shows the board's word below, as read
  uint8_t shownWord;
  const char* notWritten;  // the text naming the write
};

}  // namespace

class BoardSwapTest : public CalibrationTest {
 protected:
  static std::vector<Driver> Drivers() {
    using C = CCalibrationDlg;
    using K = CKtyCalDlg;
    using T = CTcCalDlg;
    auto calibration = [](const char* low, const char* high) {
      return [low, high](plat::DialogBase& d, bool capture) {
        if (capture) Click(d, C::IDC_MEMO_LOW);
        SetEdit(d, C::IDC_QUANTITY_LOW, low);
        SetEdit(d, C::IDC_QUANTITY_HIGH, high);
      };
    };
    return {
        {"calibration, resistive", FAMILY_RESISTIVE, [] { return std::make_unique<C>(); }, C::IDC_CURRENT,
         calibration("104", "157.3"), C::IDC_CALIBRATE, 4, C::IDC_LOW_COUNT, EE_CAL_10, "s50"},
        {"calibration, thermocouple", FAMILY_TC_K, [] { return std::make_unique<C>(); }, C::IDC_CURRENT,
         calibration("100", "40000"), C::IDC_CALIBRATE, 6, C::IDC_LOW_COUNT, EE_CAL_20, "s50"},
        {"KTY", FAMILY_RESISTIVE, [] { return std::make_unique<K>(); }, K::IDC_CURRENT,
         [](plat::DialogBase& d, bool capture) {
           if (capture) Click(d, K::IDC_MEMO_LOW);
           SetEdit(d, K::IDC_LOW_TEMP, "20");
           SetEdit(d, K::IDC_HIGH_TEMP, "80");
         },
         K::IDC_WRITE, 4, K::IDC_LOW_COUNT, EE_CAL_14, "s52"},
        {"thermocouple", FAMILY_TC_K, [] { return std::make_unique<T>(); }, T::IDC_GAIN,
         [](plat::DialogBase& d, bool capture) {
           if (capture) Click(d, T::IDC_MEMO_LOW_TC);
           Click(d, T::IDC_COMPUTE);
           SetEdit(d, T::IDC_REF_TEMP, "30.0");
         },
         T::IDC_WRITE, 8, T::IDC_COUNT_100, EE_CAL_04, "s53"},
    };
  }

  // One board on the port for every case: each case puts the family's default board in place.
  // Two sends per command: a cut line fails in half the time.
  void SetUp() override {
    CalibrationTest::SetUp();
    g_deviceLink.SetSendsPerCommand(2);
    m_cut = &StartCutBoard(FAMILY_RESISTIVE);
  }
  void TearDown() override {
    CalibrationTest::TearDown();
    g_deviceLink.SetSendsPerCommand(CDeviceLink::kDefaultSendsPerCommand);
  }
  CutBoard& BoardA(const Driver& d) {
    m_cut->Resume();
    m_cut->SetMemory(sim::SimKelvastD::DefaultMemory(d.family));
    m_cut->SetTemperature(21.5);
    m_cut->SetAmbient(25.0);
    m_boxes.clear();
    return *m_cut;
  }
  CutBoard* m_cut = nullptr;
  // Board B: A's family with another lot, serial number and calibration line.
  static MemoryImage OtherBoard(const Driver& d) {
    MemoryImage b = sim::SimKelvastD::DefaultMemory(d.family);
    b[EE_LOT / 2] = 13;
    b[EE_SERIAL / 2] = 77;
    b[d.shownWord / 2] = static_cast<uint16_t>(b[d.shownWord / 2] + 100);
    return b;
  }
  static QString OtherBoardText(const char* notWritten) {
    return LongText("CONTROLLO_SCRITTURA", "s43").arg(Lang("CONTROLLO_SCRITTURA", notWritten));
  }
  static QString FailureText(bool unnumbered) {
    QString text = Lang("ERRORI", "s13") + "\n" + Lang("CONTROLLO_SCRITTURA", "s5");
    if (unnumbered) text += "\n" + LongText("CONTROLLO_SCRITTURA", "s56");
    return text;
  }
  // Runs the dialog to its write, `between` running just before the write is asked for.
  void RunToWrite(const Driver& d, bool capture, const std::function<void()>& between,
                  const std::function<void(plat::DialogBase&)>& after) {
    const std::unique_ptr<plat::DialogBase> dlg = d.make();
    Run(*dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return !Caption(*dlg, d.currentField).isEmpty(); }));
      d.prepare(*dlg, capture);
      between();
      Click(*dlg, d.writeButton);
      after(*dlg);
    });
  }
};

// Case 4: A's points never reach B, whether B came silently or while the Retry box was up.
TEST_F(BoardSwapTest, AnotherBoardGetsNothingOfTheFirstAndShowsItsOwnValues) {
  for (const Driver& d : Drivers()) {
    for (const bool duringRetry : {false, true}) {
      SCOPED_TRACE(std::string(d.name) + (duringRetry ? ", during Retry" : ", silently"));
      CutBoard& board = BoardA(d);
      const MemoryImage b = OtherBoard(d);
      const int writes = board.Writes();
      m_answer = [&](const plat::MessageBoxCall&) {
        if (m_boxes.size() > 1) return plat::IDOK;
        board.SetMemory(b);
        board.Resume();
        return plat::IDRETRY;
      };
      RunToWrite(
          d, false,
          [&] {
            if (duringRetry)
              board.CutAfterWrites(1);
            else
              board.SetMemory(b);
          },
          [&](plat::DialogBase& dlg) {
            const size_t boxes = duringRetry ? 2 : 1;
            ASSERT_TRUE(WaitFor([&] { return m_boxes.size() == boxes; }, 15000));
            if (duringRetry) {
              EXPECT_EQ(m_boxes[0].text, FailureText(false));
            }
            EXPECT_EQ(m_boxes.back().text, OtherBoardText(d.notWritten));
            EXPECT_TRUE(WaitFor([&] { return Caption(dlg, d.shownField) == QString::number(b[d.shownWord / 2]); }));
          });
      EXPECT_EQ(board.Memory(), b);
      EXPECT_EQ(board.Writes(), writes + (duringRetry ? 1 : 0));  // the word A took before the cut
      EXPECT_EQ(m_boxes.size(), duringRetry ? 2u : 1u);
    }
  }
}

// The board that was there all along: a write cut after its first word and sent again on Retry
// leaves the board exactly as the same write uncut.
TEST_F(BoardSwapTest, CutAndRetryOnTheSameBoardEndsAsACleanWrite) {
  for (const Driver& d : Drivers()) {
    SCOPED_TRACE(d.name);
    CutBoard& board = BoardA(d);
    const MemoryImage a = board.Memory();
    int writes = board.Writes();
    RunToWrite(d, false, [] {}, [&](plat::DialogBase&) {
      ASSERT_TRUE(WaitFor([&] { return board.Writes() == writes + d.words; }));
    });
    const MemoryImage clean = board.Memory();
    ASSERT_NE(clean, a);
    EXPECT_TRUE(m_boxes.empty());

    board.SetMemory(a);
    writes = board.Writes();
    m_answer = [&](const plat::MessageBoxCall&) {
      board.Resume();
      return plat::IDRETRY;
    };
    RunToWrite(d, false, [&] { board.CutAfterWrites(1); }, [&](plat::DialogBase&) {
      ASSERT_TRUE(WaitFor([&] { return board.Writes() == writes + 1 + d.words; }, 15000));
    });
    EXPECT_EQ(board.Memory(), clean);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, FailureText(false));
  }
}

// A point captured on a board without a serial number: no read could tell a board put in its
// place from it, so the Retry box says that Retry writes the points captured before.
TEST_F(BoardSwapTest, RetryBoxSaysWhatRetryWritesWhenNoReadCanTellTheBoards) {
  for (const Driver& d : Drivers()) {
    for (const uint16_t serial : {uint16_t{0}, uint16_t{165}}) {
      SCOPED_TRACE(std::string(d.name) + " serial " + std::to_string(serial));
      CutBoard& board = BoardA(d);
      board.SetWord(EE_SERIAL, serial);
      m_answer = [](const plat::MessageBoxCall&) { return plat::IDCANCEL; };
      RunToWrite(d, true, [&] { board.CutAfterWrites(1); }, [&](plat::DialogBase&) {
        ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 15000));
      });
      ASSERT_FALSE(m_boxes.empty());
      EXPECT_EQ(m_boxes[0].text, FailureText(serial == 0));
    }
  }
}
