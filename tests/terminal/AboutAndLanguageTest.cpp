// The about box and the language dialog, run modally as the frame's commands run them.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <cstdlib>
#include <cstring>

#include "CAboutDlg.h"
#include "CLabelControl.h"
#include "CLanguageDlg.h"
#include "CMainFrame.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "LinkMessages.h"
#include "PictureChecks.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "TerminalFixture.h"
#include "TerminalResources.h"
#include "profile/PrivateProfile.h"
#include "protocol/CommandCodes.h"
#include "ui/FontForFace.h"
#include "ui/MessageBox.h"
#include "ui/WindowHandle.h"

namespace {

// Points the program's globals at the fixture's folder, with ZYL.INI as the configuration and the
// language files copied in. Each test then sets the language, and where it matters the firmware
// release, before it opens a dialog.
class DialogsTest : public TerminalFixture {
 protected:
  void SetUp() override {
    TerminalFixture::SetUp();
    RegisterTerminalResources();
    g_programDir = Folder();
    g_configFile = PathOf("ZYL.INI");
    CopyAllLanguageFiles();
  }
  // The index and the file path have to change together, as the dialogs' results are checked
  // against both. Judging by the tests, 0 is Italian, 1 English, 2 French, 3 German and 4 Spanish.
  // ZYL.INI is not touched.
  void UseLanguage(int index) {
    g_languageIndex = static_cast<uint8_t>(index);
    g_languageFile = PathOf(kLanguages[index].fileName);
  }
  // The wrapper only borrows the dialog's control: it is attached for the one read and detached
  // before it goes out of scope.
  static QString Caption(plat::DialogBase* dialog, int id) {
    CLabelControl label;
    label.Attach(dialog->GetControl(id));
    const QString text = label.GetCaption();
    label.Detach();
    return text;
  }
  static QString ButtonText(plat::DialogBase* dialog, int id) {
    CLabelControl any;  // caption is common to the Forms controls
    any.Attach(dialog->GetControl(id));
    const QString text = any.GetCaption();
    any.Detach();
    return text;
  }
};

TEST_F(DialogsTest, AboutShowsVersionAndTheStoredRelease) {
  struct Case {
    int language;  // -1: no language file
    int release;
    const char* version;
    const char* firmware;
  };
  // The stored release is in tenths: 20 reads "2.0" and 13 reads "1.3", while 99 stands for no
  // known release and reads "-.-". Without a language file the version falls back to "---", but
  // the firmware line keeps its text.
  for (const Case& c : {Case{0, 99, "Versione 3.0", "Release FW:-.-"}, Case{1, 20, "Version 3.0", "Release FW:2.0"},
                        Case{-1, 13, "---", "Release FW:1.3"}}) {
    SCOPED_TRACE(c.release);
    if (c.language >= 0) {
      UseLanguage(c.language);
    } else {
      // Only the path changes; g_languageIndex stays as the case before left it.
      g_languageFile = PathOf("Tarvion.");
    }
    theApp.m_firmwareRelease = c.release;
    QString version, firmware;
    // DoModal blocks until the dialog ends, so the callback has to be in place before it. It runs
    // while the dialog is open, copies out what the checks need and must also end the dialog, or
    // DoModal would not return.
    WhenModal<CAboutDlg> read([&](CAboutDlg* about) {
      version = Caption(about, CAboutDlg::IDC_VERSION);
      firmware = Caption(about, CAboutDlg::IDC_FIRMWARE);
      QTest::mouseClick(about->GetDlgItem(CAboutDlg::IDC_OK), Qt::LeftButton);
    });
    CAboutDlg about;
    // OK ends the box with 0; the tests below leave it with Escape and get -2.
    EXPECT_EQ(about.DoModal(), 0);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(firmware, c.firmware);
  }
}

TEST_F(DialogsTest, AboutEndsWithItsResultsAndShowsAnIdentifyReply) {
  UseLanguage(0);
  theApp.m_firmwareRelease = 99;
  QString firmware;
  WhenModal<CAboutDlg> reply([&](CAboutDlg* about) {
    // The block travels as the message's LPARAM, together with a callback that releases it by the
    // free matching this malloc. The test itself must not free it.
    auto* block = static_cast<unsigned char*>(std::malloc(LINK_REPLY_BLOCK_SIZE));
    std::memset(block, 0, LINK_REPLY_BLOCK_SIZE);
    block[0] = CMD_IDENTIFY;
    // The release in the reply is shown as it stands, "Release FW: 23", with a space and no
    // decimal point, unlike the stored release, where 20 becomes "2.0".
    block[1] = 23;
    plat::PostMessage(about->Handle(), WM_LINK_REPLY, CMD_IDENTIFY, reinterpret_cast<plat::LPARAM>(block),
                      [](plat::LPARAM l) { std::free(reinterpret_cast<void*>(l)); });
    // Delivers the posted message now; without this the caption read next would still be the one
    // from before the reply.
    about->PumpWaitingMessages();
    firmware = Caption(about, CAboutDlg::IDC_FIRMWARE);
    QTest::keyClick(about, Qt::Key_Escape);
  });
  CAboutDlg about;
  EXPECT_EQ(about.DoModal(), -2);
  EXPECT_EQ(firmware, "Release FW: 23");
}

TEST_F(DialogsTest, AboutSaysWhenTheDeviceDoesNotAnswer) {
  UseLanguage(0);
  theApp.m_firmwareRelease = 99;
  QString firmware;
  WhenModal<CAboutDlg> failure([&](CAboutDlg* about) {
    // A failure takes the place of the command code and brings no block, so the LPARAM is 0 and
    // there is nothing to release.
    plat::PostMessage(about->Handle(), WM_LINK_REPLY, LINK_REPLY_FAILED, 0, {});
    about->PumpWaitingMessages();
    firmware = Caption(about, CAboutDlg::IDC_FIRMWARE);
    QTest::keyClick(about, Qt::Key_Escape);
  });
  CAboutDlg about;
  EXPECT_EQ(about.DoModal(), -2);
  // An ASSERT, because the next line reads the first element.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Il dispositivo non risponde. Controllare il collegamento.");
  EXPECT_EQ(firmware, "Release FW: nessuna risposta");
}

TEST_F(DialogsTest, AboutShowsItsPictureAndEnterLeavesItOpen) {
  UseLanguage(0);
  theApp.m_firmwareRelease = 99;
  // The picture comes from the program folder, as the build ships it.
  ASSERT_TRUE(QFile::copy(QString(KELVAST_BIN_DIR) + "/bitmap140.png", QString::fromStdString(PathOf("bitmap140.png"))));
  int pictureColours = 0;
  bool openAfterEnter = false;
  WhenModal<CAboutDlg> check([&](CAboutDlg* about) {
    const QImage shot = about->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath("terminal-about-picture.png")));
    QSet<QRgb> colours;
    // The control's rectangle is cut to the picture's bounds, so that no pixel outside the image
    // is read.
    const QRect area = about->GetDlgItem(CAboutDlg::IDC_PICTURE)->geometry().intersected(shot.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) colours.insert(shot.pixel(x, y));
    pictureColours = int(colours.size());
    // Enter is tried in two ways: Return on the focused OK button, then the keypad's Enter on the
    // dialog itself. Visibility is read before Escape, which would close the box in either case.
    QWidget* ok = about->GetDlgItem(CAboutDlg::IDC_OK);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QTest::keyClick(about, Qt::Key_Enter, Qt::KeypadModifier);
    openAfterEnter = about->isVisible();
    QTest::keyClick(about, Qt::Key_Escape);
  });
  CAboutDlg about;
  EXPECT_EQ(about.DoModal(), -2);
  EXPECT_GT(pictureColours, 8);  // a drawing, not the empty band of a missing picture
  EXPECT_TRUE(openAfterEnter);
}

TEST_F(DialogsTest, LanguageDialogWritesTheChoiceAndTheFrameRenamesItsMenus) {
  // The port line is there to show that the dialog replaces only the value of lingua and keeps the
  // rest of the file.
  WriteConfig("[CONFIGURAZIONE]\r\nlingua=ITA\r\nporta_com=COM2\r\n");
  UseLanguage(0);
  g_extendedMode = 0;
  CMainFrame frame;
  ASSERT_TRUE(frame.LoadFrame(IDR_MENU_ORDINARY));
  ASSERT_EQ(frame.GetMenuString({0}), "&File");

  QString caption, german;
  WhenModal<CLanguageDlg> choose([&](CLanguageDlg* dialog) {
    caption = dialog->GetWindowText();
    german = ButtonText(dialog, CLanguageDlg::IDC_GERMAN);
    QWidget* button = dialog->GetDlgItem(CLanguageDlg::IDC_GERMAN);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
  });
  // The command returns only after the dialog has closed, so the click on the German button is
  // prepared above.
  frame.OnChangeLanguage();
  // Stops the test if the dialog never came up; the captured texts would then be empty and the
  // checks below would say little.
  ASSERT_TRUE(choose.Done());
  EXPECT_EQ(caption, "Selezione lingua");
  EXPECT_EQ(german, "TEDESCO");
  EXPECT_EQ(g_languageIndex, 3);
  EXPECT_EQ(g_languageFile, PathOf("Tarvion.TED"));
  // Compared byte for byte: ITA has become TED, while the section, the port, the order of the
  // lines and the CRLF line ends are as before.
  EXPECT_EQ(ReadFile("ZYL.INI"), "[CONFIGURAZIONE]\r\nlingua=TED\r\nporta_com=COM2\r\n");
  // The same menu read "&File" before the command, so the open frame has taken the new language
  // without being loaded again by the test.
  EXPECT_EQ(frame.GetMenuString({0}), "&Datei");
  EXPECT_EQ(frame.GetMenuStringByCommand(ID_CHANGE_LANGUAGE), "Sprache &wechseln");
}

TEST_F(DialogsTest, EveryFlagAndEveryButtonChoosesItsLanguage) {
  struct Case {
    int control;
    bool flag;
    int index;
    const char* file;
    const char* caption;  // the button's, in the Italian dialog
  };
  // Each language can be chosen by a flag or by a button, which makes two rows for each. Italian
  // is absent because these cases start from it, and choosing the language in use is no change; it
  // has its own loop below, starting from German.
  const Case cases[] = {
      {CLanguageDlg::IDC_FLAG_ING, true, 1, "ING", nullptr}, {CLanguageDlg::IDC_FLAG_FRA, true, 2, "FRA", nullptr},
      {CLanguageDlg::IDC_FLAG_TED, true, 3, "TED", nullptr}, {CLanguageDlg::IDC_FLAG_SPA, true, 4, "SPA", nullptr},
      {CLanguageDlg::IDC_ENGLISH, false, 1, "ING", "INGLESE"}, {CLanguageDlg::IDC_FRENCH, false, 2, "FRA", "FRANCESE"},
      {CLanguageDlg::IDC_GERMAN, false, 3, "TED", "TEDESCO"}, {CLanguageDlg::IDC_SPANISH, false, 4, "SPA", "SPAGNOLO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.flag ? " flag" : " button"));
    // Configuration and globals go back to Italian for every case, so each result depends on one
    // click alone.
    WriteConfig("[CONFIGURAZIONE]\r\nlingua=ITA\r\n");
    UseLanguage(0);
    QString caption;
    WhenModal<CLanguageDlg> choose([&](CLanguageDlg* dialog) {
      // Read before the click, since the click ends the dialog. Flags have no expected caption and
      // skip this.
      if (c.caption) caption = ButtonText(dialog, c.control);
      QWidget* control = dialog->GetDlgItem(c.control);
      QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
    });
    CLanguageDlg dialog;
    // The result 1 stands for a changed language.
    EXPECT_EQ(dialog.DoModal(), 1);
    if (c.caption) {
      EXPECT_EQ(caption, c.caption);
    }
    EXPECT_EQ(g_languageIndex, c.index);
    EXPECT_EQ(g_languageFile, PathOf(std::string("Tarvion.") + c.file));
    EXPECT_EQ(ReadFile("ZYL.INI"), std::string("[CONFIGURAZIONE]\r\nlingua=") + c.file + "\r\n");
  }
  // Italian, by its flag and by its button, from another language.
  for (int control : {CLanguageDlg::IDC_FLAG_ITA, CLanguageDlg::IDC_ITALIAN}) {
    WriteConfig("[CONFIGURAZIONE]\r\nlingua=TED\r\n");
    UseLanguage(3);
    WhenModal<CLanguageDlg> choose([&](CLanguageDlg* dialog) {
      QWidget* widget = dialog->GetDlgItem(control);
      QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    });
    CLanguageDlg dialog;
    EXPECT_EQ(dialog.DoModal(), 1) << control;
    EXPECT_EQ(g_languageIndex, 0) << control;
    EXPECT_EQ(ReadFile("ZYL.INI"), "[CONFIGURAZIONE]\r\nlingua=ITA\r\n") << control;
  }
  // Covers all ten dialogs, eight from the table and two for Italian: none of them had to report a
  // failed write.
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DialogsTest, LanguageDialogFlagsCurrentLanguageAndUnwritableConfiguration) {
  // Plain LF line ends here, so a rewrite of the file with CRLF would show in the comparison as
  // well.
  const std::string config = "[CONFIGURAZIONE]\nlingua=ING\n";
  WriteConfig(config);
  UseLanguage(1);

  // A click on a flag's border line selects nothing; inside it selects; the language in use
  // ends the dialog with 0 and writes nothing.
  int loadedAtEnd = -1;
  WhenModal<CLanguageDlg> clicks([&](CLanguageDlg* dialog) {
    QWidget* flag = dialog->GetDlgItem(CLanguageDlg::IDC_FLAG_ING);
    // The point lies in the middle of the flag's top row of pixels, which belongs to the border.
    QTest::mouseClick(flag, Qt::LeftButton, {}, QPoint(flag->width() / 2, 0));
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(flag, Qt::LeftButton, {}, flag->rect().center());
    // Read right after the click that ends the dialog. A count below kFlagFrameCount shows that a
    // choice is taken while flag frames are still to be loaded.
    loadedAtEnd = dialog->LoadedFrames();
  });
  CLanguageDlg same;
  EXPECT_EQ(same.DoModal(), 0);
  EXPECT_EQ(ReadFile("ZYL.INI"), config);
  EXPECT_LT(loadedAtEnd, kFlagFrameCount);

  // ZYL.INI that cannot be written: the message, and the language changes for this run.
  g_configFile = PathOf("no-such-folder/ZYL.INI");
  // Chooses directly, without the mouse, as only the handling of the failed write matters here.
  WhenModal<CLanguageDlg> spanish([](CLanguageDlg* dialog) { dialog->ChooseLanguage(4); });
  CLanguageDlg other;
  // The result is 1 although nothing was saved: it tells of the language in use, not of the file.
  EXPECT_EQ(other.DoModal(), 1);
  // One box in all, so the first dialog, which ended without a change, showed none.
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Impossibile effettuare modifiche sul file INI");
  EXPECT_EQ(m_boxes[0].caption, "Errore");
  EXPECT_EQ(g_languageIndex, 4);
  EXPECT_EQ(g_languageFile, PathOf("Tarvion.SPA"));
}

// After each change of language the standard buttons of a real box speak the new language, under
// the language file's own text.
TEST_F(DialogsTest, MessageBoxButtonsSpeakTheChosenLanguage) {
  struct Case {
    int language;
    const char* retry;
    const char* cancel;
  };
  // The run starts in English so that the first case, Italian, is already a change; the order is
  // then 1, 0, 2, 3, 4, 1.
  UseLanguage(1);
  // Called only for the starting language. In the loop nothing but the dialog runs before the box,
  // so the change of language itself has to renew the button texts.
  CTarvionApp::UseLanguageForStandardTexts();
  // With an empty hook plat::MessageBox opens a real QMessageBox, which the callback below waits
  // for.
  plat::SetMessageBoxHook({});
  // Each language differs from the one before, so each choice is a change.
  for (const Case& c : {Case{0, "Riprova", "Annulla"}, Case{2, "Réessayer", "Annuler"},
                        Case{3, "Wiederholen", "Abbrechen"}, Case{4, "Reintentar", "Cancelar"},
                        Case{1, "Retry", "Cancel"}}) {
    SCOPED_TRACE(c.language);
    WhenModal<CLanguageDlg> choose([&](CLanguageDlg* dialog) { dialog->ChooseLanguage(c.language); });
    CLanguageDlg languageDialog;
    ASSERT_EQ(languageDialog.DoModal(), 1);

    QString text;
    QStringList buttons;
    WhenModal<QMessageBox> read([&](QMessageBox* box) {
      const QImage shot = box->grab().toImage();
      EXPECT_TRUE(shot.save(ScreenshotPath(QString("terminal-box-%1.png").arg(kLanguages[c.language].code))));
      const QStringList blank = BlankButtons(*box, shot);
      EXPECT_TRUE(blank.isEmpty()) << blank.join("; ").toStdString();
      text = box->text();
      // The '&' only marks the shortcut letter, and is taken out so that the plain words can be
      // compared.
      for (QAbstractButton* b : box->buttons()) buttons << b->text().remove('&');
      // Ends the box, which makes plat::MessageBox return IDCANCEL.
      box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(plat::MessageBox(nullptr, LanguageText("ERRORI", "s13", ""), QString(),
                               plat::MB_RETRYCANCEL | plat::MB_ICONHAND),
              plat::IDCANCEL);
    EXPECT_EQ(text, LanguageText("ERRORI", "s13", ""));
    // A missing entry would give the empty default on both sides of the comparison above and pass
    // it, so the text must also not be empty.
    EXPECT_FALSE(text.isEmpty());
    // The order of the buttons depends on the platform's style, so both lists are sorted before
    // they are compared.
    buttons.sort();
    QStringList expected{QString::fromUtf8(c.retry), QString::fromUtf8(c.cancel)};
    expected.sort();
    EXPECT_EQ(buttons, expected);
  }
}

TEST_F(DialogsTest, DialogScreenshots) {
  UseLanguage(3);
  g_lcdFont = plat::FontForFace("LcdD", 24);
  theApp.m_firmwareRelease = 23;
  ASSERT_TRUE(QFile::copy(QString(KELVAST_BIN_DIR) + "/bitmap140.png", QString::fromStdString(PathOf("bitmap140.png"))));
  WhenModal<CAboutDlg> about([](CAboutDlg* dialog) {
    const QImage shot = dialog->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath("terminal-about.png")));
    // The same bound as in the picture test above: more than 8 colours for a drawing.
    EXPECT_GT(DistinctColours(shot, dialog->GetDlgItem(CAboutDlg::IDC_PICTURE)->geometry()), 8);
    EXPECT_FALSE(Caption(dialog, CAboutDlg::IDC_VERSION).isEmpty());
    dialog->EndDialog(0);
  });
  CAboutDlg aboutDialog;
  aboutDialog.DoModal();

  WhenModal<CLanguageDlg> language([](CLanguageDlg* dialog) {
    // Keeps events running for up to 5 seconds until the flag frames are loaded. Without the wait
    // the picture could be taken with flags not yet drawn.
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->LoadedFrames() == kFlagFrameCount; }, 5000));
    const QImage shot = dialog->grab().toImage();
    EXPECT_TRUE(shot.save(ScreenshotPath("terminal-language.png")));
    // Five drawn flags, five buttons with their names.
    for (int flag : {CLanguageDlg::IDC_FLAG_ITA, CLanguageDlg::IDC_FLAG_ING, CLanguageDlg::IDC_FLAG_FRA,
                     CLanguageDlg::IDC_FLAG_TED, CLanguageDlg::IDC_FLAG_SPA}) {
      // A flat field with a border line would have two colours, so a drawn flag has to show at
      // least three.
      EXPECT_GT(DistinctColours(shot, dialog->GetDlgItem(flag)->geometry()), 2) << flag;
    }
    for (int button : {CLanguageDlg::IDC_ITALIAN, CLanguageDlg::IDC_ENGLISH, CLanguageDlg::IDC_FRENCH,
                       CLanguageDlg::IDC_GERMAN, CLanguageDlg::IDC_SPANISH}) {
      EXPECT_FALSE(ButtonText(dialog, button).isEmpty()) << button;
    }
    dialog->EndDialog(0);
  });
  CLanguageDlg languageDialog;
  languageDialog.DoModal();
}

}  // namespace
