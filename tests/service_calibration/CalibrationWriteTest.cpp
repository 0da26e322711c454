// What the calibration dialog lets reach a board: points off the sensor's curve, corrections that
// do not fit, and batches cut by a link failure are never half-written or reported as done.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <functional>

#include "CCalibrationDlg.h"
#include "CKtyCalDlg.h"
#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "PictureChecks.h"
#include "CalibrationSupport.h"
#include "OtherBoardNotice.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "protocol/MemoryMap.h"
#include "ui/MessageBox.h"

namespace {
using D = CCalibrationDlg;

void SetEdit(D& dlg, int id, const QString& text) { qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->setText(text); }
}  // namespace

class CalibrationWriteTest : public CalibrationTest {
 protected:
  // A production step whose preset high point is `high`: the step must refuse it, saying which
  // point and what the board can take (`refusal`), write nothing, keep CALIBRA as the next step and
  // never end as done.
  void ExpectRefusedProductionStep(int family, int step, const char* lowKey, const char* highKey, const char* high,
                                   const QString& refusal) {
    StartBoard(family);
    plat::WritePrivateProfileString("TARATURA_CALIBRAZIONE", lowKey, "0", g_languageFile);
    plat::WritePrivateProfileString("TARATURA_CALIBRAZIONE", highKey, high, g_languageFile);
    const MemoryImage before = m_board->Memory();
    CCalibrationDlg dlg;
    dlg.m_mode = 1;
    dlg.m_step = step;
    const int result = Run(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return Enabled(dlg, D::IDC_MEMO_LOW) && !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
      Click(dlg, D::IDC_MEMO_LOW);
      Click(dlg, D::IDC_MEMO_HIGH);
      Click(dlg, D::IDC_CALIBRATE);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      EXPECT_EQ(m_boxes[0].text, refusal);
      EXPECT_TRUE(Enabled(dlg, D::IDC_CALIBRATE));
      EXPECT_FALSE(Enabled(dlg, D::IDC_CORRECT));
      Click(dlg, D::IDC_CORRECT);
      EXPECT_FALSE(WaitFor([&] { return !dlg.isVisible(); }, 1500));
    });
    EXPECT_EQ(result, kLeftOpen);
    EXPECT_EQ(m_board->Memory(), before);
  }
};

// Type J ends at 1200 degC: 1300 degC has no microvolt value.
TEST_F(CalibrationWriteTest, ProductionStepRefusesAThermocouplePointOffTheCurve) {
  ExpectRefusedProductionStep(FAMILY_TC_J, 2, "s200", "s201", "1300",
                              "The high point, 1300.0\u00A0°C, lies outside what the board can store: from "
                              "-8094\u00A0µV (-209.9\u00A0°C) to 69553\u00A0µV (1199.9\u00A0°C). Correct it and press "
                              "CALIBRATE again. Nothing was written.");
}

// 700 degC is some 345 ohm: more than the word of a resistive point holds.
TEST_F(CalibrationWriteTest, ProductionStepRefusesAResistivePointNoWordHolds) {
  ExpectRefusedProductionStep(FAMILY_RESISTIVE, 1, "s100", "s101", "700",
                              "The high point, 345.20\u00A0Ω (700.0\u00A0°C), lies outside what the board can store: "
                              "from 56.17\u00A0Ω (-110.3\u00A0°C) to 220.00\u00A0Ω (322.3\u00A0°C). Correct it and "
                              "press CALIBRATE again. Nothing was written.");
}

// An input far above its range gives a count no word holds (past 14000). The production step
// refuses it naming the point, its count, the range and the button that takes it
// again; the captures open again, and the point taken again is written with the other.
TEST_F(CalibrationWriteTest, ProductionStepRefusesACountNoWordHoldsNamingItsPoint) {
  struct Case {
    bool low;  // the point taken off scale
    int memo, countLabel;
    const char* text;
  };
  const Case cases[] = {
      {true, D::IDC_MEMO_LOW, D::IDC_LOW_COUNT,
       "The count of the low point, %1, does not fit the board's memory (0 to 14000): the input was off scale when "
       "the point was taken. Check the sensor and its connection, take the point again with STORE LOW and press "
       "CALIBRATE. Nothing was written."},
      {false, D::IDC_MEMO_HIGH, D::IDC_HIGH_COUNT,
       "The count of the high point, %1, does not fit the board's memory (0 to 14000): the input was off scale when "
       "the point was taken. Check the sensor and its connection, take the point again with STORE HIGH and press "
       "CALIBRATE. Nothing was written."},
  };
  sim::SimKelvastD& board = StartBoard(FAMILY_RESISTIVE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low ? "low" : "high");
    board.SetMemory(sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
    board.SetTemperature(21.5);
    m_boxes.clear();
    const MemoryImage before = board.Memory();
    CCalibrationDlg dlg;
    dlg.m_mode = 1;
    dlg.m_step = 1;
    Run(dlg, [&] {
      // Each capture waits for the count of the temperature just set (each differs from the one before).
      auto take = [&](int memo, double degrees) {
        const QString earlier = Caption(dlg, D::IDC_CURRENT);
        board.SetTemperature(degrees);
        ASSERT_TRUE(WaitFor([&] {
          return Enabled(dlg, memo) && !Caption(dlg, D::IDC_CURRENT).isEmpty() && Caption(dlg, D::IDC_CURRENT) != earlier;
        }));
        Click(dlg, memo);
      };
      take(D::IDC_MEMO_LOW, c.low ? 800.0 : 20.0);
      take(D::IDC_MEMO_HIGH, c.low ? 200.0 : 800.0);
      const QString refused = Caption(dlg, c.countLabel);
      ASSERT_GT(refused.toLong(), 14000);
      Click(dlg, D::IDC_CALIBRATE);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      EXPECT_EQ(m_boxes[0].text.toStdString(), QString(c.text).arg(refused).toStdString());
      EXPECT_TRUE(WaitFor([&] { return Enabled(dlg, c.memo); }));
      EXPECT_EQ(board.Memory(), before);
      // Taken again at a temperature the input reads: both points go in.
      take(c.memo, c.low ? 20.0 : 200.0);
      if (c.low) take(D::IDC_MEMO_HIGH, 200.0);
      Click(dlg, D::IDC_CALIBRATE);
      EXPECT_TRUE(WaitFor([&] {
        return Signed(EE_CAL_10) == Caption(dlg, D::IDC_LOW_COUNT).toInt() &&
               Signed(EE_CAL_12) == Caption(dlg, D::IDC_HIGH_COUNT).toInt();
      }));
      EXPECT_LT(Signed(EE_CAL_10), Signed(EE_CAL_12));
      EXPECT_EQ(m_boxes.size(), 1u);
    });
  }

  // A stuck input (one count at both points) opens both captures again as well.
  board.SetTemperature(21.5);
  m_boxes.clear();
  CCalibrationDlg dlg;
  dlg.m_mode = 1;
  dlg.m_step = 1;
  Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return Enabled(dlg, D::IDC_MEMO_LOW) && !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
    Click(dlg, D::IDC_MEMO_LOW);
    Click(dlg, D::IDC_MEMO_HIGH);
    Click(dlg, D::IDC_CALIBRATE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_TRUE(m_boxes[0].text.startsWith("The low and high points have the same count"));
    EXPECT_TRUE(WaitFor([&] { return Enabled(dlg, D::IDC_MEMO_LOW) && Enabled(dlg, D::IDC_MEMO_HIGH); }));
  });
}

// A board whose point count is erased shows it as the board holds it (-2383). CALIBRA without a
// capture would write it back: the refusal says that the count is the board's own, not one
// captured off scale, and which button takes the point.
TEST_F(CalibrationWriteTest, StoredCountNoWordHoldsIsRefusedAsTheBoardsOwn) {
  struct Case {
    uint8_t word;
    int label;
    const char* text;
  };
  const Case cases[] = {
      {EE_CAL_10, D::IDC_LOW_COUNT,
       "The count of the low point, -2383, is the one the board holds and does not fit the board's memory (0 to "
       "14000): the board has no usable low point. Take the point with STORE LOW and press CALIBRATE. Nothing was "
       "written."},
      {EE_CAL_12, D::IDC_HIGH_COUNT,
       "The count of the high point, -2383, is the one the board holds and does not fit the board's memory (0 to "
       "14000): the board has no usable high point. Take the point with STORE HIGH and press CALIBRATE. Nothing was "
       "written."},
  };
  sim::SimKelvastD& board = StartBoard(FAMILY_RESISTIVE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    board.SetMemory(sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
    board.SetWord(c.word, 0x3FFF);
    m_boxes.clear();
    const MemoryImage before = board.Memory();
    CCalibrationDlg dlg;
    Run(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
      EXPECT_EQ(Caption(dlg, c.label), "-2383");
      Click(dlg, D::IDC_CALIBRATE);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      EXPECT_EQ(m_boxes[0].text.toStdString(), c.text);
    });
    EXPECT_EQ(board.Memory(), before);
  }
}

// A stuck input gives the same count at both points: the calibration dialog and the KTY dialog
// refuse the line without span, say why and what to do, and write nothing.
TEST_F(CalibrationWriteTest, EqualPointCountsAreRefusedWithNothingWritten) {
  StartBoard(FAMILY_RESISTIVE);
  const MemoryImage before = m_board->Memory();
  {
    CCalibrationDlg dlg;
    Run(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty(); }));
      Click(dlg, D::IDC_MEMO_LOW);
      Click(dlg, D::IDC_MEMO_HIGH);
      const QString count = Caption(dlg, D::IDC_LOW_COUNT);
      ASSERT_EQ(Caption(dlg, D::IDC_HIGH_COUNT), count);
      Click(dlg, D::IDC_CALIBRATE);
      ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
      EXPECT_EQ(m_boxes[0].text, "The low and high points have the same count (" + count +
                                     "): the input did not change between them, so the calibration would have no "
                                     "span. Check the sensor and its connection, take both points again and press "
                                     "CALIBRATE. Nothing was written.");
    });
  }
  {
    CKtyCalDlg dlg;
    Run(dlg, [&] {
      ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, CKtyCalDlg::IDC_CURRENT).isEmpty(); }));
      Click(dlg, CKtyCalDlg::IDC_MEMO_LOW);
      Click(dlg, CKtyCalDlg::IDC_MEMO_HIGH);
      Click(dlg, CKtyCalDlg::IDC_WRITE);
      ASSERT_EQ(m_boxes.size(), 2u);
      EXPECT_TRUE(m_boxes[1].text.startsWith("The low and high points have the same count (" +
                                             Caption(dlg, CKtyCalDlg::IDC_LOW_COUNT) + ")"));
      EXPECT_TRUE(m_boxes[1].text.endsWith("press " + Lang("TARATURA", "S11") + ". Nothing was written."));
    });
  }
  EXPECT_EQ(m_board->Memory(), before);
}

// MEMO before the first channel reply has no count to take: it says so and takes nothing.
TEST_F(CalibrationWriteTest, MemoBeforeTheFirstChannelReplyTakesNoCount) {
  StartBoard(FAMILY_RESISTIVE);
  CCalibrationDlg dlg;
  Run(dlg, [&] {
    Click(dlg, D::IDC_MEMO_LOW);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("CONTROLLO_SCRITTURA", "s10"));
    EXPECT_TRUE(Caption(dlg, D::IDC_LOW_COUNT).isEmpty());
  });
}

// The board answers the first write of a batch and then falls silent; Retry sends the whole batch
// again with the operator's values, for the points and for the correction.
TEST_F(CalibrationWriteTest, CutWriteThenRetryLeavesTheWholeBatchOnTheBoard) {
  CutBoard& board = StartCutBoard(FAMILY_RESISTIVE);
  g_extendedMode = 1;
  m_answer = [&](const plat::MessageBoxCall&) {
    board.Resume();
    return plat::IDRETRY;
  };
  const int kty = Signed(EE_CAL_24) - Signed(EE_CAL_22);
  CCalibrationDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_CURRENT).isEmpty() && !Caption(dlg, D::IDC_INTERNAL).isEmpty(); }));
    Click(dlg, D::IDC_MEMO_LOW);
    const int low = Caption(dlg, D::IDC_LOW_COUNT).toInt();
    board.SetTemperature(150.0);
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT).toInt() != low; }));
    Click(dlg, D::IDC_MEMO_HIGH);
    const int high = Caption(dlg, D::IDC_HIGH_COUNT).toInt();
    SetEdit(dlg, D::IDC_QUANTITY_LOW, "104");
    SetEdit(dlg, D::IDC_QUANTITY_HIGH, "157.3");
    board.CutAfterWrites(1);
    Click(dlg, D::IDC_CALIBRATE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 15000));
    EXPECT_TRUE(m_boxes[0].text.contains(Lang("CONTROLLO_SCRITTURA", "s5")));
    ASSERT_TRUE(WaitFor([&] {
      return Signed(EE_CAL_10) == low && Signed(EE_CAL_12) == high && Signed(EE_CAL_18) == 2400 &&
             Signed(EE_CAL_20) == 7730 && dlg.GetDlgItemText(D::IDC_QUANTITY_HIGH) == "157.3";
    }, 15000));
    // The polling starts again only once the reload after the write is through.
    const QString current = Caption(dlg, D::IDC_CURRENT);
    board.SetTemperature(100.0);
    ASSERT_TRUE(WaitFor([&] { return Caption(dlg, D::IDC_CURRENT) != current; }));

    const double internal = Caption(dlg, D::IDC_INTERNAL).toDouble();
    const int before22 = Signed(EE_CAL_22);
    SetEdit(dlg, D::IDC_REFERENCE, QString::number(internal + 10.0, 'f', 1));
    board.CutAfterWrites(1);
    Click(dlg, D::IDC_CORRECT);
    ASSERT_TRUE(WaitFor([&] { return m_boxes.size() == 2; }, 15000));
    // Both words moved by the same 10 degrees: the low one too, not only the first of the pair.
    ASSERT_TRUE(WaitFor([&] { return Signed(EE_CAL_22) != before22; }, 15000));
    EXPECT_NEAR(Signed(EE_CAL_22) - before22, 100, 1) << m_boxes.back().text.toStdString();
    EXPECT_NEAR(Signed(EE_CAL_24) - Signed(EE_CAL_22), kty, 1);
  });
  EXPECT_EQ(result, kLeftOpen);
}

// A correction whose shift needs more than 16 bits is refused, not wrapped into a small one.
TEST_F(CalibrationWriteTest, ThermocoupleCorrectionThatDoesNotFitIsRefused) {
  StartBoard(FAMILY_TC_K);
  g_extendedMode = 1;
  const MemoryImage before = m_board->Memory();
  CCalibrationDlg dlg;
  const int result = Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, D::IDC_INTERNAL).isEmpty() && Caption(dlg, D::IDC_INTERNAL) != "---"; }));
    const double internal = Caption(dlg, D::IDC_INTERNAL).toDouble();
    const auto span = static_cast<uint16_t>(Signed(EE_CAL_10) - Signed(EE_CAL_04));
    // Degrees per count of the cold-junction line: word 18 holds 138.51 ohm, which the Pt100 curve
    // puts at 100.01 degrees, against 0 degrees at 100 ohm.
    ASSERT_EQ(Signed(EE_CAL_18), 13851);
    const double k = 100.01 / span;
    // 65536 + 115 counts: cut to 16 bits this would be a plausible shift of 115.
    SetEdit(dlg, D::IDC_REFERENCE, QString::number(internal + 65651.5 * k, 'f', 4));
    Click(dlg, D::IDC_CORRECT);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    EXPECT_EQ(m_boxes[0].text, Lang("CONTROLLO_SCRITTURA", "s4"));
    EXPECT_FALSE(WaitFor([&] { return m_board->Memory() != before; }, 1000));
  });
  EXPECT_EQ(result, kLeftOpen);
}

// KTY: a count label that only a cast would make fit (65535 as -1) is refused; a write cut after
// two words goes out again whole on Retry.
TEST_F(CalibrationWriteTest, KtyRefusesCountsNoWordHoldsAndRetriesACutWriteWhole) {
  CutBoard& board = StartCutBoard(FAMILY_RESISTIVE);
  WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=80\n"
              "KTY_DEFAULT_CONT_LOW=65535\nKTY_DEFAULT_CONT_HIGH=3400\n");
  m_answer = [&](const plat::MessageBoxCall&) {
    board.Resume();
    return plat::IDRETRY;
  };
  const MemoryImage before = board.Memory();
  CKtyCalDlg dlg;
  Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, CKtyCalDlg::IDC_CURRENT).isEmpty(); }));
    Click(dlg, CKtyCalDlg::IDC_DEFAULT);
    Click(dlg, CKtyCalDlg::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, Lang("CONTROLLO_SCRITTURA", "s10"));
    EXPECT_FALSE(WaitFor([&] { return board.Memory() != before; }, 1000));

    WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=80\n"
                "KTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=3400\n");
    Click(dlg, CKtyCalDlg::IDC_DEFAULT);
    board.CutAfterWrites(2);
    Click(dlg, CKtyCalDlg::IDC_WRITE);
    ASSERT_TRUE(WaitFor([&] { return m_boxes.size() == 2; }, 15000));
    EXPECT_TRUE(m_boxes[1].text.contains(Lang("CONTROLLO_SCRITTURA", "s5")));
    ASSERT_TRUE(WaitFor([&] {
      return Signed(EE_CAL_22) == 200 && Signed(EE_CAL_24) == 800 && Signed(EE_CAL_14) == 1200 && Signed(EE_CAL_16) == 3400;
    }, 15000));
    Click(dlg, CKtyCalDlg::IDC_EXIT);
  });
}

// Thermocouple: no capture of a count never read or below zero, no gain of 0, and a write cut
// after two words goes out again whole on Retry.
TEST_F(CalibrationWriteTest, ThermocoupleChecksCapturesAndGainAndRetriesACutWriteWhole) {
  using T = CTcCalDlg;
  CutBoard& board = StartCutBoard(FAMILY_TC_K);
  m_answer = [&](const plat::MessageBoxCall&) {
    board.Resume();
    return plat::IDRETRY;
  };
  {
    // The same count on both reference points gives a gain of 0.
    board.SetWord(EE_CAL_04, board.Word(EE_CAL_10));
    const MemoryImage before = board.Memory();
    CTcCalDlg dlg;
    Run(dlg, [&] {
      Click(dlg, T::IDC_MEMO_LOW_TC);  // before the first channel reply
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, Lang("CONTROLLO_SCRITTURA", "s10"));
      ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, T::IDC_TC_CURRENT).isEmpty() && !Caption(dlg, T::IDC_GAIN).isEmpty(); }));
      Click(dlg, T::IDC_COMPUTE);
      EXPECT_EQ(Caption(dlg, T::IDC_NEW_GAIN), "0");
      Click(dlg, T::IDC_WRITE);
      ASSERT_EQ(m_boxes.size(), 2u);
      EXPECT_EQ(m_boxes[1].text, Lang("CONTROLLO_SCRITTURA", "s11"));
      // Below the zero reading the thermocouple count is negative: no point.
      board.SetTemperature(-100.0);
      ASSERT_TRUE(WaitFor([&] { return Caption(dlg, T::IDC_TC_CURRENT).toInt() < 0; }));
      Click(dlg, T::IDC_MEMO_HIGH_TC);
      ASSERT_EQ(m_boxes.size(), 3u);
      EXPECT_EQ(m_boxes[2].text, Lang("CONTROLLO_SCRITTURA", "s10"));
      Click(dlg, T::IDC_EXIT);
    });
    EXPECT_EQ(board.Memory(), before);
  }
  m_boxes.clear();
  board.SetMemory(sim::SimKelvastD::DefaultMemory(FAMILY_TC_K));
  board.SetTemperature(21.5);
  CTcCalDlg dlg;
  Run(dlg, [&] {
    ASSERT_TRUE(WaitFor([&] { return !Caption(dlg, T::IDC_GAIN).isEmpty(); }));
    Click(dlg, T::IDC_COMPUTE);
    const int gain = Caption(dlg, T::IDC_NEW_GAIN).toInt();
    ASSERT_GT(gain, 0);
    qobject_cast<QLineEdit*>(dlg.GetDlgItem(T::IDC_REF_TEMP))->setText("30.0");
    board.CutAfterWrites(2);
    Click(dlg, T::IDC_WRITE);
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }, 15000));
    EXPECT_TRUE(m_boxes[0].text.contains(Lang("CONTROLLO_SCRITTURA", "s5")));
    // 30.0 degrees is 111.67 ohm on the Pt100 curve, kept to the tenth below: 111.6 ohm.
    ASSERT_TRUE(WaitFor([&] {
      return Signed(EE_CAL_16) == 300 && Signed(EE_CAL_18) == 11160 && Signed(EE_TC_GAIN) == gain;
    }, 15000));
    Click(dlg, T::IDC_EXIT);
  });
}

// The refusal texts in all five languages, as the real box shows them: the whole text on screen,
// nothing cut, the box no wider than a small screen.
TEST_F(CalibrationWriteTest, RefusalTextsFitTheirBoxesInEveryLanguage) {
  plat::SetMessageBoxHook({});
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    SCOPED_TRACE(language);
    const QString file = QString::fromStdString(g_programDir) + "/Tarvion." + language;
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(QString(KELVAST_TERMINAL_RESOURCES) + "/Tarvion." + language, file));
    g_languageFile = file.toStdString();
    for (int key = 1; key <= 12; ++key) {
      std::string name = "s";
      name += std::to_string(key);
      EXPECT_FALSE(Lang("CONTROLLO_SCRITTURA", name.c_str()).isEmpty()) << key;
    }
    // Shows a box by `show`, takes its picture and checks that its text is shown whole.
    auto check = [&](const QString& name, const std::function<void()>& show) {
      QString shown;
      bool fits = false;
      QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box->text();
        for (QLabel* label : box->findChildren<QLabel*>()) {
          if (label->text() != shown) continue;
          fits = label->height() >= label->heightForWidth(label->width()) && box->width() <= 1024;
        }
        const QStringList blank = BlankButtons(*box, SaveScreenshot(*box, QString("%1_%2.png").arg(name, language)));
        EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
        box->reject();
      });
      show();
      EXPECT_TRUE(fits) << name.toStdString();
      return shown;
    };
    CCalibrationDlg dlg;
    EXPECT_EQ(check("write_refusal", [&] { calib::AskRetryAfterFailure(dlg, true); }),
              Lang("ERRORI", "s13") + "\n" + Lang("CONTROLLO_SCRITTURA", "s5"));
    // Another board on the port, and a board no read can tell from another.
    for (const char* key : {"s50", "s51", "s52", "s53", "s54", "s55", "s56", "s57", "s58", "s59"})
      EXPECT_FALSE(Lang("CONTROLLO_SCRITTURA", key).isEmpty()) << key;
    EXPECT_TRUE(check("unnumbered_retry", [&] { calib::AskRetryAfterFailureUnnumbered(dlg, true); })
                    .startsWith(Lang("ERRORI", "s13") + "\n" + Lang("CONTROLLO_SCRITTURA", "s5") + "\n"));
    EXPECT_TRUE(check("other_board", [&] { TellOtherBoard(dlg, Lang("CONTROLLO_SCRITTURA", "s51")); })
                    .contains(Lang("CONTROLLO_SCRITTURA", "s51")));
    EXPECT_TRUE(check("other_board_in_cycle", [] { production::TellOtherBoardInCycle(nullptr, "s59"); })
                    .contains(Lang("CONTROLLO_SCRITTURA", "s59")));
    const QString keys = "KTY_DEFAULT_TEMP_LOW, KTY_DEFAULT_TEMP_HIGH, KTY_DEFAULT_CONT_LOW, KTY_DEFAULT_CONT_HIGH";
    EXPECT_TRUE(check("kty_defaults_missing", [&] { production::ShowRefusal(nullptr, "s6", keys); }).contains(keys));

    // The production and calibration refusals that say what to do, with arguments as long as they
    // come: every placeholder filled, the whole text on screen.
    for (const char* key : {"s20", "s21", "s22", "s23", "s24", "s25", "s26", "s27", "s28", "s30", "s31", "s32", "s33",
                            "s34", "s35", "s36", "s37", "s38", "s39", "s63", "s64", "s65", "s66", "s67", "s68",
                            "s69", "s70", "s71", "s80", "s81"})
      EXPECT_FALSE(Lang("CONTROLLO_SCRITTURA", key).isEmpty()) << key;
    const QString report = "DIR_REPORT_TARATURA/RT1399901.TXT";
    const QString line = production::WithArgs(Lang("CONTROLLO_SCRITTURA", "s23"), {"13999", "13998", report});
    const QString point = "345.20\u00A0Ω (700.0\u00A0°C)";
    const std::vector<std::pair<QString, std::function<void()>>> refusals = {
        {"lot_rule", [] { production::ShowError(nullptr, "s20"); }},
        {"serial_rule", [] { production::ShowError(nullptr, "s29"); }},
        {"lot_state_not_saved", [] { production::ShowLotStateNotSaved(nullptr); }},
        {"step_stopped",
         [&] { production::ShowError(nullptr, "s24", {Lang("CONTROLLO_SCRITTURA", "s31"), Lang("SCELTA_LOTTO", "s2")}); }},
        {"record_not_written", [] { production::ShowError(nullptr, "s28", {"13999"}); }},
        {"report_full", [&] { production::ShowRefusal(nullptr, "s9", report); }},
        {"serial_not_saved", [&] { production::ShowRefusal(nullptr, "s20", {"13999", "Tarvion." + QString(language)}); }},
        {"counter_invalid",
         [&] { production::ShowRefusal(nullptr, "s21", {"13999", "14000", Lang("SCELTA_LOTTO", "s3")}); }},
        {"missing_records", [&] { production::ShowRefusal(nullptr, "s22", {line + "; " + line}); }},
        {"checksum_unconfirmed",
         [&] { production::ShowRefusal(nullptr, "s24", {"13999", "3FFA", Lang("DISPLAY_EEPROM", "s0")}); }},
        {"equal_counts", [&] { calib::ShowWriteRefusal(dlg, "s25", {"13999", Lang("CALIBRAZIONE", "S2")}); }},
        {"kty_equal_defaults", [] { production::ShowRefusal(nullptr, "s28", QStringLiteral("13999")); }},
        {"point_refused",
         [&] {
           calib::ShowWriteRefusal(dlg, "s27", {point, "56.17\u00A0Ω (-110.3\u00A0°C)", "220.00\u00A0Ω (322.3\u00A0°C)",
                                               Lang("CALIBRAZIONE", "S2")});
         }},
        {"serial_unknown", [&] { production::ShowRefusal(nullptr, "s36", {"13999", Lang("SCELTA_LOTTO", "s2")}); }},
        {"serial_not_kept",
         [&] { production::ShowError(nullptr, "s24", {Lang("CONTROLLO_SCRITTURA", "s39"), Lang("SCELTA_LOTTO", "s2")}); }},
        {"report_not_a_file", [&] { production::ShowError(nullptr, "s240", {"DIR_REPORT_TARATURA/RT1399901.TXT"}); }},
        {"count_refused",
         [&] {
           calib::ShowWriteRefusal(dlg, "s37", {"16383", "0", "14000", Lang("CALIBRAZIONE", "S4"), Lang("CALIBRAZIONE", "S2")});
         }},
        {"gain_factor", [] { production::ShowError(nullptr, "s261"); }},
        {"lot_state_folder",
         [] { production::ShowLotStateNotSaved(nullptr, plat::WriteFault::FolderReadOnly); }},
        {"serial_folder",
         [&] {
           production::ShowRefusal(nullptr, "s63", {"13999", "Tarvion." + QString(language), QString::fromStdString(g_programDir)});
         }},
        {"report_kept",
         [&] { production::ShowRefusal(nullptr, "s64", {report, "13999", "DIR_REPORT_TARATURA/RT1399901.001"}); }},
        {"report_not_kept",
         [&] {
           production::ShowRefusal(nullptr, "s65", {"13999", report, QString::fromStdString(g_programDir) + "/DIR_REPORT_TARATURA"});
         }},
        {"presets_cut", [&] { production::ShowRefusal(nullptr, "s66", {"13999", Lang("SCELTA_LOTTO", "s2")}); }},
        {"lot_started_elsewhere",
         [&] { production::ShowRefusal(nullptr, "s67", {"13999", "13998", Lang("SCELTA_LOTTO", "s2")}); }},
        {"serial_read_back_elsewhere",
         [&] { production::ShowRefusal(nullptr, "s68", {"13999", "13998", Lang("SCELTA_LOTTO", "s2")}); }},
        {"points_dropped",
         [&] {
           calib::ShowWriteRefusal(dlg, "s69", {Lang("CALIBRAZIONE", "S4"), Lang("CALIBRAZIONE", "S5"),
                                               Lang("CALIBRAZIONE", "S2")});
         }},
        {"write_not_finished",
         [&] {
           TellUnfinishedWrite(dlg, true,
                               Lang("VIS_TEMP", "S23") + ", " + Lang("VIS_TEMP", "S18") + ", " + Lang("VIS_TEMP", "s28") +
                                   ", " + Lang("VIS_TEMP", "S31"),
                               "words 0, 8, 52");
         }},
        {"stored_count_refused",
         [&] {
           calib::ShowWriteRefusal(dlg, "s71", {"-2383", "0", "14000", Lang("CALIBRAZIONE", "S5"), Lang("CALIBRAZIONE", "S2")});
         }},
    };
    for (const auto& [name, show] : refusals) {
      const QString shown = check(name, show);
      EXPECT_FALSE(shown.isEmpty()) << name.toStdString();
      EXPECT_FALSE(QRegularExpression("%[1-9]").match(shown).hasMatch()) << shown.toStdString();
    }
  }
}
