// The device settings dialog against the simulated device: the live counts, the seven-word write,
// fields the device cannot hold, and the link failure with Retry and Cancel.
#include <QComboBox>
#include <QTimer>
#include <QtTest/QTest>
#include <optional>
#include <string>

#include "CMainFrame.h"
#include "CSettingsDlg.h"
#include "LinkGlobals.h"
#include "MemoryToolsFixture.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"

namespace {

using D = CSettingsDlg;

class SettingsDlgTest : public MemoryToolsFixture {
 protected:
  static void Pick(D* d, int id, int index) {
    auto* box = qobject_cast<QComboBox*>(d->GetDlgItem(id));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(index);
  }
  static bool CountsShown(D* d, uint16_t ch1, uint16_t ch2) {
    return Caption(d, D::IDC_CH1_COUNT) == QString::number(ch1) && Caption(d, D::IDC_CH2_COUNT) == QString::number(ch2);
  }
  // The write of the Retry tests: thresholds, action, output, lot and serial number typed.
  void TypeTheWrite(D* d) {
    Type(d, D::IDC_MIN, "10");
    Type(d, D::IDC_MAX, "150");
    Pick(d, D::IDC_ACTION, 1);
    Pick(d, D::IDC_OUTPUT, 2);
    Type(d, D::IDC_LOT, "1234");
    Type(d, D::IDC_SERIAL, "567");
  }
  // After Retry: lot and serial number reach the board, the Write button comes back, Exit.
  void AwaitTheWriteAndLeave(D* d) {
    EXPECT_TRUE(WaitFor([&] { return Device().Word(EE_LOT) == 1234 && Device().Word(EE_SERIAL) == 567; }));
    EXPECT_TRUE(WaitFor([&] { return d->IsWindowEnabled(D::IDC_WRITE); }));
    Click(d, D::IDC_EXIT);
  }
  // Once the dialog has ended: one failure box, and the board holds the whole write.
  void ExpectOneFailureAndTheWriteOnTheBoard() {
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.startsWith("Il dispositivo non risponde."));
    EXPECT_EQ(Device().Word(EE_THRESHOLD_MIN), 10);
    EXPECT_EQ(Device().Word(EE_THRESHOLD_MAX), 150);
    EXPECT_EQ(Device().Word(EE_ACTION), 1);
    EXPECT_EQ(Device().Word(EE_OUTPUT_TYPE), 2);
  }
};

TEST_F(SettingsDlgTest, ShowsTheCountsAndWritesTheSevenWords) {
  int requestsForWrite = 0;
  WhenModal<D> steps([&](D* d) {
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    Device().SetTemperature(80.0);  // the polling goes on
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    auto* sensor = qobject_cast<QComboBox*>(d->GetDlgItem(D::IDC_SENSOR));
    EXPECT_EQ(sensor->count(), 3);
    EXPECT_EQ(sensor->currentIndex(), 0);
    EXPECT_EQ(qobject_cast<QComboBox*>(d->GetDlgItem(D::IDC_OUTPUT))->itemText(3), "4-20mA");

    Type(d, D::IDC_MIN, "-20");
    Type(d, D::IDC_MAX, "150");
    Pick(d, D::IDC_ACTION, 1);
    Pick(d, D::IDC_SENSOR, 2);
    Pick(d, D::IDC_OUTPUT, 3);
    Type(d, D::IDC_LOT, "1234");
    Type(d, D::IDC_SERIAL, "567");
    Screenshot(d, "service-settings.png");
    const int before = Port().Requests();
    Click(d, D::IDC_WRITE);
    EXPECT_FALSE(d->IsWindowEnabled(D::IDC_WRITE));
    EXPECT_TRUE(WaitFor([&] { return d->IsWindowEnabled(D::IDC_WRITE); }));
    EXPECT_EQ(d->WriteCounter(), 0);
    requestsForWrite = Port().Requests() - before;
    Click(d, D::IDC_EXIT);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(Device().Word(EE_THRESHOLD_MIN), 14020);  // -20 as the device stores it
  EXPECT_EQ(Device().Word(EE_THRESHOLD_MAX), 150);
  EXPECT_EQ(Device().Word(EE_ACTION), 1);
  EXPECT_EQ(Device().Word(EE_SENSOR_TYPE), 2);
  EXPECT_EQ(Device().Word(EE_OUTPUT_TYPE), 3);
  EXPECT_EQ(Device().Word(EE_LOT), 1234);
  EXPECT_EQ(Device().Word(EE_SERIAL), 567);
  EXPECT_GE(requestsForWrite, D::kWordsWritten);  // the polling runs beside the write
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SettingsDlgTest, FieldsTheDeviceCannotHoldAreRefusedAndNothingIsWritten) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  const MemoryImage before = Device().Memory();
  WhenModal<D> steps([&](D* d) {
    for (const Case& c : {Case{D::IDC_LOT, "70000", "Digitare un valore integer positivo compreso tra 0 e 16383."},
                          Case{D::IDC_SERIAL, "abc", "Digitare un valore integer positivo."},
                          Case{D::IDC_MAX, "20000", "Immettere un valore integer compreso tra -2383 e 14000."},
                          Case{D::IDC_MIN, "x", "Immettere un valore integer."}}) {
      SCOPED_TRACE(c.text);
      m_boxes.clear();
      Type(d, c.id, c.text);
      Click(d, D::IDC_WRITE);
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, c.message);
      EXPECT_TRUE(d->IsWindowEnabled(D::IDC_WRITE));
      Type(d, c.id, "0");
    }
    QTest::keyClick(d, Qt::Key_Escape);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_EQ(Device().Memory(), before);
}

TEST_F(SettingsDlgTest, LinkFailureOffersRetryThenCancelEndsWithZero) {
  int shown = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    return ++shown == 1 ? plat::IDRETRY : plat::IDCANCEL;
  });
  WhenModal<D> steps([&](D* d) {
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    Silence(true);
    EXPECT_TRUE(WaitFor([&] { return shown == 1; }));
    Silence(false);  // Retry: the polling starts again
    Device().SetTemperature(120.0);
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    Silence(true);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 0);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].text, "Il dispositivo non risponde. Controllare il collegamento.");
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
  EXPECT_EQ(m_boxes[0].caption, "Tarvion");
}

// The board answers three of the seven writes and falls silent; Retry sends all seven again with
// the values typed, so lot and serial number are not left behind.
TEST_F(SettingsDlgTest, CutWriteThenRetrySendsTheSevenWordsAgain) {
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    Cuttable().Resume();
    return plat::IDRETRY;
  });
  WhenModal<D> steps([&](D* d) {
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    TypeTheWrite(d);
    Cuttable().CutAfterWrites(3);
    Click(d, D::IDC_WRITE);
    EXPECT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    AwaitTheWriteAndLeave(d);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  ExpectOneFailureAndTheWriteOnTheBoard();
}

// The adapter is pulled while the seven words go out and put back under the same port name before
// Retry: the port is opened again and the seven words reach the board whole.
TEST_F(SettingsDlgTest, WriteCutByAHangUpGoesWholeToTheBoardOnItsPortAgain) {
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    if (m_boxes.size() > 1) return plat::IDCANCEL;
    EXPECT_TRUE(g_serialLink.HasHungUp());
    Cuttable().Resume();
    PutBack();
    return plat::IDRETRY;
  });
  WhenModal<D> steps([&](D* d) {
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    TypeTheWrite(d);
    Cuttable().CutAfterWrites(3);
    Click(d, D::IDC_WRITE);
    ASSERT_TRUE(WaitFor([&] { return Cuttable().Deaf(); }));
    PullOut();
    ASSERT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    AwaitTheWriteAndLeave(d);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  ExpectOneFailureAndTheWriteOnTheBoard();
}

// The thresholds typed are counts of the board's own calibration line, and lot and serial number
// name one board: another board put on the port, silently or while the Retry box of a cut write is
// up, gets none of it. The box says so; the dialog reads the new board, and a write asked for
// again goes into it.
TEST_F(SettingsDlgTest, AnotherBoardGetsNoneOfTheSettingsTypedUntilWrittenAgain) {
  MemoryImage other = sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE);
  other[EE_LOT / 2] = 13;
  other[EE_SERIAL / 2] = 77;
  other[EE_CAL_10 / 2] = static_cast<uint16_t>(other[EE_CAL_10 / 2] + 100);
  const QString refusal =
      QString::fromStdString(plat::GetPrivateProfileString("CONTROLLO_SCRITTURA", "s43", "", 1000, g_languageFile))
          .arg(QString::fromStdString(
              plat::GetPrivateProfileString("CONTROLLO_SCRITTURA", "s54", "", 1000, g_languageFile)));
  for (const bool duringRetry : {false, true}) {
    SCOPED_TRACE(duringRetry ? "during Retry" : "silently");
    Device().SetMemory(sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
    m_boxes.clear();
    plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      if (m_boxes.size() == 1 && duringRetry) {
        Device().SetMemory(other);
        Cuttable().Resume();
        return plat::IDRETRY;
      }
      return plat::IDOK;
    });
    WhenModal<D> steps([&](D* d) {
      EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
      TypeTheWrite(d);
      if (duringRetry)
        Cuttable().CutAfterWrites(3);
      else
        Device().SetMemory(other);
      Click(d, D::IDC_WRITE);
      if (!WaitFor([&] { return m_boxes.size() == (duringRetry ? 2u : 1u); })) {
        ADD_FAILURE() << "the other board was not told";
        Click(d, D::IDC_EXIT);
        return;
      }
      EXPECT_EQ(m_boxes.back().text, refusal);
      EXPECT_TRUE(WaitFor([&] { return d->IsWindowEnabled(D::IDC_WRITE); }));
      EXPECT_EQ(Device().Memory(), other);
      // Asked for again, the write goes into the board now read.
      Click(d, D::IDC_WRITE);
      AwaitTheWriteAndLeave(d);
    });
    D dialog;
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(m_boxes.size(), duringRetry ? 2u : 1u);
    EXPECT_EQ(Device().Word(EE_CAL_10), other[EE_CAL_10 / 2]);
  }
}

// The board falls silent as the write is asked for, before any word went out: Retry confirms the
// board again and writes all seven words, and the box never speaks of a cut write.
TEST_F(SettingsDlgTest, WriteAskedForAsTheLinkFailsGoesOutWholeOnRetry) {
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    Silence(false);
    return plat::IDRETRY;
  });
  WhenModal<D> steps([&](D* d) {
    EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
    TypeTheWrite(d);
    Silence(true);
    Click(d, D::IDC_WRITE);
    EXPECT_TRUE(WaitFor([&] { return !m_boxes.empty(); }));
    AwaitTheWriteAndLeave(d);
  });
  D dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Il dispositivo non risponde. Controllare il collegamento.");
  ExpectOneFailureAndTheWriteOnTheBoard();
}

TEST_F(SettingsDlgTest, FrameCommandsRunTheSettingsAndMemoryDialogs) {
  g_extendedMode = 1;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MENU_EXTENDED));
  bool settingsShown = false;
  {
    WhenModal<D> close([&](D* d) {
      settingsShown = true;
      Click(d, D::IDC_EXIT);
    });
    frame.OnSettings();
  }
  EXPECT_TRUE(settingsShown);
  bool displayShown = false;
  {
    WhenModal<plat::DialogBase> close([&](plat::DialogBase* d) {
      displayShown = d->windowTitle() == "Display EEPROM";
      QTest::keyClick(d, Qt::Key_Escape);
    });
    frame.OnEepromDisplay();
  }
  EXPECT_TRUE(displayShown);
}

// ---- closing under the write ------------------------------------------------------------------------

// Who ends the window as the board takes a word of the seven.
enum class Closer { ProgramEnd, ExitButton, Escape, Enter };

struct ClosingCase {
  const char* name;
  Closer closer;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class SettingsClosingMidWrite : public SettingsDlgTest, public testing::WithParamInterface<ClosingCase> {
 protected:
  // The Retry tests' write into a fresh board. `atWrite` (when set) closes the window or the
  // program as the board takes that word of it; without it the write runs to its end. Returns
  // the board's memory afterwards.
  MemoryImage Write(std::optional<int> atWrite, Closer closer) {
    Device().SetMemory(sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
    const int writesBefore = Cuttable().Writes();
    CMainFrame frame;
    bool closed = false;
    WhenModal<D> steps([&](D* d) {
      EXPECT_TRUE(WaitFor([&] { return CountsShown(d, Device().Channel1Count(), Device().Channel2Count()); }));
      TypeTheWrite(d);
      if (atWrite) {
        Cuttable().AtWrite(*atWrite, [&, d] {
          QTimer::singleShot(0, d, [&, d] {
            switch (closer) {
              case Closer::ProgramEnd: frame.EndSession(); break;
              case Closer::ExitButton: Click(d, D::IDC_EXIT); break;
              case Closer::Escape: QTest::keyClick(d, Qt::Key_Escape); break;
              case Closer::Enter:
                d->GetDlgItem(D::IDC_LOT)->setFocus();
                QTest::keyClick(d, Qt::Key_Return);
                break;
            }
            closed = true;
          });
        });
      }
      Click(d, D::IDC_WRITE);
      EXPECT_TRUE(WaitFor([&] { return atWrite ? closed : Cuttable().Writes() - writesBefore == D::kWordsWritten; }));
      // The program's end leaves the window to its exit.
      if (d->IsRunning() && d->isVisible()) d->EndDialog(-100);
    });
    D dialog;
    dialog.DoModal();
    // The link as the next window finds it, whether or not the program's end closed it.
    g_serialLink.DisattivaComunicazione();
    OpenLink();
    return Device().Memory();
  }
};

TEST_P(SettingsClosingMidWrite, AtEveryWordTheBoardEndsAsACleanWriteLeavesIt) {
  const ClosingCase& c = GetParam();
  const MemoryImage clean = Write(std::nullopt, c.closer);
  ASSERT_NE(clean, sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
  for (int n = 0; n < D::kWordsWritten; ++n) {
    SCOPED_TRACE(n);
    testing::internal::CaptureStderr();
    const MemoryImage held = Write(n, c.closer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(held, clean);
    EXPECT_TRUE(m_boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Closers, SettingsClosingMidWrite,
                         testing::Values(ClosingCase{"ProgramEnd", Closer::ProgramEnd},
                                         ClosingCase{"ExitButton", Closer::ExitButton},
                                         ClosingCase{"Escape", Closer::Escape}, ClosingCase{"Enter", Closer::Enter}),
                         [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

}  // namespace
