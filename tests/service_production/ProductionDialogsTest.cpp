// The production dialogs one by one: the KTY defaults, one command, the lot entry, a link that
// fails, and how each dialog looks.
#include "CCycleInitDlg.h"
#include "CLotStateDlg.h"
#include "CReadEepromDlg.h"
#include "CReportDlg.h"
#include "CSendCommandDlg.h"
#include "CSendKtyDlg.h"
#include "CSerialNumberDlg.h"
#include "CShowSettingsDlg.h"
#include "ProductionFixture.h"
#include "ProductionIds.h"
#include "TarvionGlobals.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimFaults.h"

namespace {

using ProductionDialogsTest = ProductionFixture;

// The writes of both dialogs are judged by the board's own memory, read through Board(), so a
// value that went out wrongly cannot be hidden by reading it back over the same link.
TEST_F(ProductionDialogsTest, KtyDefaultsAndOneCommandReachTheBoard) {
  AttachBoard(FAMILY_RESISTIVE);
  WriteConfig(
      "[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=-25\nKTY_DEFAULT_TEMP_HIGH=100\nKTY_DEFAULT_CONT_LOW=1200\n"
      "KTY_DEFAULT_CONT_HIGH=3400\n");
  CSendKtyDlg kty;
  ASSERT_EQ(kty.DoModal(), 0);
  // -25 degrees in tenths travels as 14000 + 250.
  const std::pair<uint8_t, uint16_t> words[] = {{22, 14250}, {24, 1000}, {14, 1200}, {16, 3400}};
  // A positive temperature gets no offset, so 100 degrees becomes plain 1000; the two CONT values
  // land in words 14 and 16 unchanged.
  for (const auto& [word, value] : words) EXPECT_EQ(Board().Word(word), value) << "word " << int(word);

  CSendCommandDlg send;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 7;
  send.m_wordNumber = EE_SERIAL;
  ASSERT_EQ(send.DoModal(), 0);
  EXPECT_EQ(Board().Word(EE_SERIAL), 7);
  // Run again as a read that keeps its reply.
  send.m_command = CMD_EE_READ;
  // For a read the address goes in m_value and m_wordNumber stays 0, whereas the write above had
  // the data in m_value and the address in m_wordNumber.
  send.m_value = EE_SERIAL;
  send.m_wordNumber = 0;
  send.m_keepReply = 1;
  ASSERT_EQ(send.DoModal(), 0);
  ASSERT_NE(send.m_keptReply, nullptr);
  // The word comes back as two base-128 digits, high one first, from index 1 on: 7 is 0 and 7, and
  // 200 would be 1 and 72.
  EXPECT_EQ(send.m_keptReply[1] * 128 + send.m_keptReply[2], 7);
  // The kept reply is left to the caller, who releases it with free rather than delete.
  std::free(send.m_keptReply);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(ProductionDialogsTest, SilentBoardEndsEachDialogWithMinusOne) {
  AttachBoard(FAMILY_RESISTIVE);
  ShortenLinkTimeouts();
  sim::SimFaults faults;
  faults.silent = true;
  Port().SetFaults(faults);
  CSendKtyDlg kty;
  EXPECT_EQ(kty.DoModal(), -1);
  CSendCommandDlg send;
  send.m_command = CMD_EE_WRITE;
  send.m_value = 1;
  send.m_wordNumber = EE_FLAGS;
  EXPECT_EQ(send.DoModal(), -1);
  CCycleInitDlg init;
  EXPECT_EQ(init.DoModal(), -1);
  // One box per dialog, in the order they ran; a shorter list must stop the test here, before the
  // loop indexes it.
  ASSERT_EQ(m_boxes.size(), 3u);
  // The KTY sender's first write went out unanswered: the board may hold it, and the box says so.
  const std::vector<QString> texts = {
      "Il dispositivo non risponde. Controllare il collegamento.\nLa scrittura è stata interrotta: la scheda "
      "può contenere solo una parte dei nuovi valori. Ricollegare la scheda e ripetere questo passo.",
      "Il dispositivo non risponde. Controllare il collegamento.",
      "Il dispositivo non risponde. Controllare il collegamento."};
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(m_boxes[i].text, texts[i]) << i;
    EXPECT_EQ(m_boxes[i].style, plat::MB_OK | plat::MB_ICONHAND);
  }
}

TEST_F(ProductionDialogsTest, LotEntryIsCheckedBeforeAnythingIsWritten) {
  AttachBoard(FAMILY_RESISTIVE);
  ModalScript script;
  script.On<CCycleInitDlg>([this](CCycleInitDlg* d) {
    ASSERT_TRUE(WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); }));
    // Counted once Continue is enabled, so the dialog's own traffic while opening is left out and
    // an increase points to a refused entry.
    const int requests = Port().Requests();
    for (const char* bad : {"", "0", "-3", "abc", "20000"}) {
      SetText(d, IDC_INIT_LOT, bad);
      Click(d, IDC_INIT_CONTINUE);
      EXPECT_EQ(d->GetDlgItemText(IDC_INIT_LOT), "") << bad;
    }
    EXPECT_EQ(Port().Requests(), requests);
    // Leading digits are enough: 12a is taken as 12, while abc above has none and is refused.
    SetText(d, IDC_INIT_LOT, "12a");
    Click(d, IDC_INIT_CONTINUE);
  });
  CCycleInitDlg init;
  EXPECT_EQ(init.DoModal(), 0);
  // Each refusal gives the rule, 20000 included (a lot must fit its word).
  ASSERT_EQ(m_boxes.size(), 5u);
  for (const auto& box : m_boxes)
    EXPECT_EQ(box.text, "Il lotto deve essere un numero intero da 1 a 13999. Digitarlo di nuovo.");
  EXPECT_EQ(Board().Word(EE_LOT), 12);
  EXPECT_EQ(Lot("s300"), "12");
  EXPECT_EQ(Lot("s301"), "0");
  EXPECT_EQ(Lot("s302"), "0");
  EXPECT_EQ(Lot("s103"), "0");
}

// Each dialog as the operator sees it, in Italian and in German.
TEST_F(ProductionDialogsTest, Screenshots) {
  CopyLanguageFile("TED");
  AttachBoard(FAMILY_TC_K);
  ShortenLinkTimeouts();
  SetLot("s300", "45");
  SetLot("s301", "3");
  SetLot("s302", "1");
  for (const char* code : {"ITA", "TED"}) {
    g_languageFile = PathOf(std::string("Tarvion.") + code);
    // SetLot writes to the file g_languageFile names, so the values set before the loop reached
    // the Italian file and the German one needs its own.
    if (std::string(code) == "TED") {
      SetLot("s300", "45");
      SetLot("s301", "3");
      SetLot("s302", "1");
    }
    const QString suffix = QString("_") + code + ".png";
    // A waitEnabled of 0 means shoot at once; otherwise it is the id of a control that must be
    // enabled first. Closing the dialog lets the blocked DoModal return.
    auto shoot = [&](plat::DialogBase* d, const char* name, int waitEnabled) {
      if (waitEnabled) {
        EXPECT_TRUE(WaitFor([d, waitEnabled] { return d->IsWindowEnabled(waitEnabled); }));
      }
      Screenshot(d, QString(name) + suffix);
      d->close();
    };
    {
      ModalScript script;
      script.On<CLotStateDlg>([&](CLotStateDlg* d) { shoot(d, "production_lot_state", 0); });
      CLotStateDlg dlg;
      dlg.m_message = "Iniziare un nuovo lotto?";
      dlg.DoModal();
    }
    {
      ModalScript script;
      script.On<CSerialNumberDlg>([&](CSerialNumberDlg* d) { shoot(d, "production_serial_number", 0); });
      CSerialNumberDlg dlg;
      dlg.DoModal();
    }
    {
      ModalScript script;
      script.On<CCycleInitDlg>([&](CCycleInitDlg* d) {
        d->SetDlgItemText(IDC_INIT_LOT, "45");
        shoot(d, "production_cycle_init", IDC_INIT_CONTINUE);
      });
      CCycleInitDlg dlg;
      dlg.DoModal();
    }
    {
      ModalScript script;
      script.On<CShowSettingsDlg>([&](CShowSettingsDlg* d) { shoot(d, "production_show_settings", IDC_SHOW_ACCEPT); });
      CShowSettingsDlg dlg;
      dlg.DoModal();
    }
    {
      // The progress dialogs are shot while they wait for a device that has gone quiet.
      sim::SimFaults quiet;
      quiet.silent = true;
      Port().SetFaults(quiet);
      ModalScript script;
      // The steps are matched strictly in this order, so it must follow the order of the DoModal
      // calls below.
      script.On<CSendKtyDlg>([&](CSendKtyDlg* d) { shoot(d, "production_send_kty", 0); })
          .On<CSendCommandDlg>([&](CSendCommandDlg* d) { shoot(d, "production_send_command", 0); })
          .On<CReportDlg>([&](CReportDlg* d) { shoot(d, "production_report", 0); })
          .On<CReadEepromDlg>([&](CReadEepromDlg* d) { shoot(d, "production_read_eeprom", 0); });
      CSendKtyDlg kty;
      kty.DoModal();
      CSendCommandDlg send;
      send.m_command = CMD_EE_WRITE;
      send.m_wordNumber = EE_SERIAL;
      send.m_value = 4;
      send.DoModal();
      CReportDlg report;
      report.m_lotNumber = 45;
      report.m_serialNumber = 4;
      report.m_sensorType = 1;
      report.DoModal();
      CReadEepromDlg check;
      check.DoModal();
      // A dialog that ended before the script saw it would leave its step waiting and block those
      // after it, which shows up here as a lower count.
      EXPECT_EQ(script.Done(), script.Steps());
      // The same port serves the German round, whose cycle and settings dialogs wait for an
      // enabled button, so the silence must end here.
      Port().SetFaults({});
    }
  }
}

}  // namespace
