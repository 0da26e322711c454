/*
 * Registers its dialog template on construction, fills the labels when the box opens, and ends the
 * box with a code that tells how the user left it. The OK click, Esc and the close box all leave
 * through End, which drops a pending request before the dialog ends. While the box is open, an
 * identify reply or a link failure rewrites the firmware label, so that label stays attached until
 * OnDestroy.
 */
#include "CAboutDlg.h"

#include <QKeyEvent>

#include "LanguageText.h"
#include "LinkMessages.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "protocol/CommandCodes.h"
#include "text/FormatChecked.h"
#include "ui/Resources.h"

using plat::ActiveXItem;

namespace {

constexpr size_t kTextSize = 200;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CLinkDialog(IDD_ABOUTBOX, parent) { RegisterTemplate(); }

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Informazioni su Tarvion");
  t.width = 268;
  t.height = 124;
  t.items.push_back(ActiveXItem(CLabelControl::kClsid, IDC_TITLE, QRect(7, 7, 254, 22)));
  t.items.push_back(ActiveXItem(CLabelControl::kClsid, IDC_VERSION, QRect(7, 33, 254, 11)));
  t.items.push_back(ActiveXItem(CLabelControl::kClsid, IDC_FIRMWARE, QRect(7, 47, 254, 11)));
  plat::DialogItem picture;
  picture.kind = plat::ItemClass::Picture;
  picture.id = IDC_PICTURE;
  picture.text = QString::number(IDB_ABOUT);
  picture.rect = QRect(1, 63, 121, 33);
  t.items.push_back(picture);
  t.items.push_back(ActiveXItem(CLabelControl::kClsid, IDC_BLANK, QRect(127, 63, 134, 33)));
  plat::DialogItem ok;
  ok.kind = plat::ItemClass::PushButton;
  ok.id = IDC_OK;
  ok.text = QStringLiteral("OK");
  ok.rect = QRect(103, 101, 62, 17);
  ok.style = plat::WS_TABSTOP;
  t.items.push_back(ok);
  CompleteTemplate(t);
  plat::Resources::RegisterDialog(IDD_ABOUTBOX, t);
}

bool CAboutDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  // Reset on each opening, so that the close box does not return the code of an earlier run of the
  // same object.
  m_result = -1;

  // The title and blank labels are set once, so local wrappers are enough and are detached at
  // once. m_version and m_firmware stay attached because the firmware line can change later.
  CLabelControl title;
  title.Attach(GetControl(IDC_TITLE));
  title.SetCaption(QStringLiteral("TARVION"));
  if (g_lcdFont) title.SetFont(*g_lcdFont);
  title.SetTextAlign(CLabelControl::kAlignCenter);
  title.Detach();
  CLabelControl blank;
  blank.Attach(GetControl(IDC_BLANK));
  blank.SetCaption(QString());
  blank.Detach();

  m_version.Attach(GetControl(IDC_VERSION));
  m_firmware.Attach(GetControl(IDC_FIRMWARE));
  m_version.SetTextAlign(CLabelControl::kAlignCenter);
  m_firmware.SetTextAlign(CLabelControl::kAlignCenter);

  // The language file's text is the format, and major and minor are its arguments in that order:
  // with {3, 0}, a text holding "%d.%d" shows 3.0.
  const auto [major, minor] = ProgramVersion();
  const std::string version = ReadLanguageText("INFORMAZIONI", "s1", "---", kTextSize);
  m_version.SetCaption(plat::FormatChecked(version, major, minor));

  m_firmware.SetCaption(QString());
  ShowFirmwareRelease();
  GotoDlgCtrl(IDC_OK);
  return false;
}

void CAboutDlg::OnOK() {}  // Enter does nothing

void CAboutDlg::keyPressEvent(QKeyEvent* e) {
  // Not even when the OK button has the focus: the box ends only through its buttons' clicks,
  // Esc and the close box.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    OnOK();
    return;
  }
  plat::DialogBase::keyPressEvent(e);
}

void CAboutDlg::End(int result) {
  DropPendingRequest();
  EndDialog(result);
}

void CAboutDlg::OnCancel() {
  m_result = -2;
  End(m_result);
}

void CAboutDlg::OnClose() { End(m_result); }

void CAboutDlg::OnClick(int id) {
  if (id == IDC_OK) {
    m_result = 0;
    End(m_result);
  }
}

void CAboutDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  if (command != CMD_IDENTIFY) return;
  // Byte 1 goes into the text as one whole number, so 30 is passed as 30. ShowFirmwareRelease
  // instead splits its value by ten and shows 30 as 3.0.
  const std::string format = ReadLanguageText("INFORMAZIONI", "s2", "", kTextSize);
  m_firmware.SetCaption(plat::FormatChecked(format, static_cast<int>(frame.bytes[1])));
}

void CAboutDlg::OnLinkFailed() {
  // The box stays open after a failure; only the firmware line changes, once the message has been
  // dismissed.
  MessageBox(LanguageText("ERRORI", "s13", "", kTextSize), QString(), plat::MB_OK | plat::MB_ICONHAND);
  m_firmware.SetCaption(ReadLanguageText("INFORMAZIONI", "s3", "", kTextSize));
}

void CAboutDlg::OnDestroy() {
  m_version.Detach();
  m_firmware.Detach();
}
