// What the production dialogs let reach a board: ZYL.INI defaults and language-file presets are
// checked before the first write, and only the answer to the serial-number write counts.
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "CCycleInitDlg.h"
#include "CMainFrame.h"
#include "CSendCommandDlg.h"
#include "CSendKtyDlg.h"
#include "CShowSettingsDlg.h"
#include "CutBoard.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "ProductionFixture.h"
#include "ProductionIds.h"
#include "ProductionSupport.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimFaults.h"
#include "ui/WindowHandle.h"

namespace {

class ProductionWriteTest : public ProductionFixture {};

// A default that is missing or that no word holds sends nothing and names the keys to set.
TEST_F(ProductionWriteTest, KtyDefaultsMissingOrTooLargeWriteNothing) {
  AttachBoard(FAMILY_RESISTIVE);
  const MemoryImage before = Board().Memory();
  struct Case {
    const char* defaults;
    std::vector<const char*> named;
  };
  const Case cases[] = {
      {"", {"KTY_DEFAULT_TEMP_LOW", "KTY_DEFAULT_TEMP_HIGH", "KTY_DEFAULT_CONT_LOW", "KTY_DEFAULT_CONT_HIGH"}},
      {"KTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=100\nKTY_DEFAULT_CONT_HIGH=3400\n", {"KTY_DEFAULT_CONT_LOW"}},
      {"KTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=2000\nKTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=3400\n",
       {"KTY_DEFAULT_TEMP_HIGH"}},
      {"KTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=100\nKTY_DEFAULT_CONT_LOW=70000\nKTY_DEFAULT_CONT_HIGH=3400\n",
       {"KTY_DEFAULT_CONT_LOW"}},
      {"KTY_DEFAULT_TEMP_LOW=3000000000\nKTY_DEFAULT_TEMP_HIGH=100\nKTY_DEFAULT_CONT_LOW=1200\n"
       "KTY_DEFAULT_CONT_HIGH=3400\n",
       {"KTY_DEFAULT_TEMP_LOW"}},
      // Equal counts: a KTY line without span.
      {"KTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=100\nKTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=1200\n",
       {"KTY_DEFAULT_CONT_LOW", "KTY_DEFAULT_CONT_HIGH", "1200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.defaults);
    m_boxes.clear();
    WriteConfig(std::string("[VALORI_DEFAULT]\n") + c.defaults);
    CSendKtyDlg kty;
    EXPECT_EQ(kty.DoModal(), -1);
    ASSERT_EQ(m_boxes.size(), 1u);
    for (const char* key : c.named) EXPECT_TRUE(m_boxes[0].text.contains(key)) << m_boxes[0].text.toStdString();
    EXPECT_EQ(Board().Memory(), before);
  }
}

// Presets prepared in the language file that their word cannot take are refused before the
// first write, by the preset display and by the cycle start.
TEST_F(ProductionWriteTest, PresetsOutOfRangeWriteNothing) {
  AttachBoard(FAMILY_RESISTIVE);
  const MemoryImage before = Board().Memory();
  struct Case {
    const char* key;
    const char* value;
  };
  for (const Case& c : {Case{"s101", "20000"}, Case{"s102", "-5000"}, Case{"s100", "7"}, Case{"s103", "9"},
                        Case{"s104", "2"}, Case{"s300", "16500"}}) {
    SCOPED_TRACE(c.key);
    m_boxes.clear();
    for (const Case& ok : {Case{"s100", "1"}, Case{"s101", "300"}, Case{"s102", "900"}, Case{"s103", "1"},
                           Case{"s104", "0"}, Case{"s300", "46"}, Case{"s301", "3"}, Case{"s302", "0"}})
      SetLot(ok.key, ok.value);
    SetLot(c.key, c.value);
    ModalScript script;
    script.On<CShowSettingsDlg>([](CShowSettingsDlg* d) {
      ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT); }));
      Click(d, IDC_SHOW_ACCEPT);
    });
    CShowSettingsDlg show;
    EXPECT_EQ(show.DoModal(), -1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(c.key)) << m_boxes[0].text.toStdString();
    EXPECT_EQ(Board().Memory(), before);
  }

  SetLot("s300", "46");
  SetLot("s104", "7");
  m_boxes.clear();
  ModalScript script;
  script.On<CCycleInitDlg>([](CCycleInitDlg* d) {
    ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); }));
    SetText(d, IDC_INIT_LOT, "45");
    Click(d, IDC_INIT_CONTINUE);
  });
  CCycleInitDlg init;
  EXPECT_EQ(init.DoModal(), -1);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_TRUE(m_boxes[0].text.contains("s104"));
  EXPECT_EQ(Board().Memory(), before);
  EXPECT_EQ(Lot("s300"), "46");
}

// Replies that a command queued before the dialog left for its window are no acknowledgement of
// the serial number: with a board that never answers, the write fails instead of passing.
TEST_F(ProductionWriteTest, SerialNumberWriteCountsOnlyItsOwnAcknowledgement) {
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  sim::SimFaults faults;
  faults.silent = true;
  Port().SetFaults(faults);
  CSendCommandDlg send;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 7;
  send.m_wordNumber = EE_SERIAL;
  QTimer::singleShot(0, [&send] {
    struct Stale {
      uintptr_t wParam;
      uint8_t header;
    };
    for (const Stale& stale : {Stale{CMD_READ_CH1, CMD_READ_CH1}, Stale{CMD_EE_WRITE, CMD_EE_WRITE + EE_FLAGS},
                               Stale{CMD_EE_READ, CMD_EE_WRITE + EE_SERIAL}}) {
      auto* block = static_cast<unsigned char*>(std::calloc(1, LINK_REPLY_BLOCK_SIZE));
      block[0] = stale.header;
      plat::PostMessage(send.Handle(), WM_LINK_REPLY, stale.wParam, reinterpret_cast<intptr_t>(block),
                        [](intptr_t p) { std::free(reinterpret_cast<void*>(p)); });
    }
  });
  EXPECT_EQ(send.DoModal(), -1);
  EXPECT_EQ(BoxTexts(), (std::vector<QString>{"Il dispositivo non risponde. Controllare il collegamento."}));
}

// ---- closing under the preset chain -----------------------------------------------------------------

// Who ends the preset display as the board takes a word of its chain.
enum class Closer { ProgramEnd, StopButton, CloseBox };

struct ClosingCase {
  const char* name;
  Closer closer;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class PresetChainClosing : public ProductionWriteTest, public testing::WithParamInterface<ClosingCase> {
 protected:
  static constexpr int kWords = 7;

  // Accepts the lot's preset on a fresh board. `atWrite` (when set) closes the window or the
  // program as the board takes that word of the chain; without it the chain runs to its end.
  // Returns the board's memory afterwards.
  MemoryImage Accept(std::optional<int> atWrite, Closer closer) {
    auto board = std::make_shared<CutBoard>(FAMILY_RESISTIVE);
    AttachBoard(board);
    for (const auto& [key, value] : {std::pair{"s100", "1"}, std::pair{"s101", "300"}, std::pair{"s102", "900"},
                                     std::pair{"s103", "1"}, std::pair{"s104", "1"}, std::pair{"s300", "46"},
                                     std::pair{"s301", "3"}, std::pair{"s302", "0"}})
      SetLot(key, value);
    CMainFrame frame;
    CShowSettingsDlg show;
    bool closed = false;
    QTimer::singleShot(0, &show, [&] {
      ASSERT_TRUE(WaitFor([&] { return show.IsWindowEnabled(IDC_SHOW_ACCEPT); }));
      if (atWrite) {
        board->AtWrite(*atWrite, [&] {
          QTimer::singleShot(0, &show, [&] {
            switch (closer) {
              case Closer::ProgramEnd: frame.EndSession(); break;
              case Closer::StopButton: Click(&show, IDC_SHOW_STOP); break;
              case Closer::CloseBox: show.close(); break;
            }
            closed = true;
          });
        });
      }
      Click(&show, IDC_SHOW_ACCEPT);
      EXPECT_TRUE(WaitFor([&] { return atWrite ? closed : board->Writes() == kWords && !show.isVisible(); }));
      // The program's end leaves the window to its exit.
      if (show.IsRunning() && show.isVisible()) show.EndDialog(-100);
    });
    const int result = show.DoModal();
    if (!atWrite) {
      EXPECT_EQ(result, production::kDone);
    } else if (closer == Closer::StopButton) {
      EXPECT_EQ(result, production::kClosed);
    }
    g_serialLink.DisattivaComunicazione();
    return board->Memory();
  }
};

TEST_P(PresetChainClosing, AtEveryWordTheBoardEndsAsACleanChainLeavesIt) {
  const ClosingCase& c = GetParam();
  const MemoryImage clean = Accept(std::nullopt, c.closer);
  ASSERT_NE(clean, sim::SimKelvastD::DefaultMemory(FAMILY_RESISTIVE));
  for (int n = 0; n < kWords; ++n) {
    SCOPED_TRACE(n);
    testing::internal::CaptureStderr();
    const MemoryImage held = Accept(n, c.closer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(held, clean);
    EXPECT_TRUE(m_boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Closers, PresetChainClosing,
                         testing::Values(ClosingCase{"ProgramEnd", Closer::ProgramEnd},
                                         ClosingCase{"StopButton", Closer::StopButton},
                                         ClosingCase{"CloseBox", Closer::CloseBox}),
                         [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

}  // namespace
