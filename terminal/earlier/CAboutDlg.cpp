// The earlier build's about box: the program's name and version, and the firmware release that
// the connected Kelvast(D) reports when the box asks it on opening. Every way of closing drops the
// request, so no reply reaches a closed box. Two pictures sit side by side under the texts.
#include "CAboutDlg.h"

#include <cstdlib>

#include "EarlierResources.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "protocol/CommandCodes.h"
#include "text/FormatChecked.h"
#include "ui/Resources.h"

namespace {

constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 17;
constexpr size_t kTextSize = 200;

// The item carries no text: captions are set in OnInitDialog, once a control object is attached.
plat::DialogItem FormsLabel(int id, const QRect& rect) {
  plat::DialogItem item;
  item.kind = plat::ItemClass::ActiveX;
  item.id = id;
  item.rect = rect;
  item.clsid = CLabelControl::kClsid;
  return item;
}

// The bitmap's resource number travels as decimal text, so 144 becomes "144".
plat::DialogItem Picture(int id, int bitmap, const QRect& rect) {
  plat::DialogItem item;
  item.kind = plat::ItemClass::Picture;
  item.id = id;
  item.text = QString::number(bitmap);
  item.rect = rect;
  return item;
}

// The right-hand picture's control.
constexpr int IDC_PICTURE_RIGHT = 1047;

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : plat::DialogBase(IDD_ABOUTBOX, parent) { RegisterTemplate(); }

CAboutDlg::~CAboutDlg() = default;

// Called from the constructor, so the template stands under IDD_ABOUTBOX before the box can be
// shown. Each new box registers it again.
void CAboutDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Informazioni su Tarvion");
  t.width = 268;
  t.height = 124;
  t.items.push_back(FormsLabel(IDC_TITLE, QRect(7, 7, 254, 22)));
  t.items.push_back(FormsLabel(IDC_VERSION, QRect(7, 33, 254, 11)));
  t.items.push_back(FormsLabel(IDC_FIRMWARE, QRect(7, 47, 254, 11)));
  // The empty label lies under the right-hand picture.
  t.items.push_back(FormsLabel(IDC_BLANK, QRect(127, 63, 134, 33)));
  t.items.push_back(Picture(IDC_PICTURE, IDB_ABOUT, QRect(1, 63, 121, 33)));
  t.items.push_back(Picture(IDC_PICTURE_RIGHT, IDB_ABOUT_RIGHT, QRect(127, 63, 144, 33)));
  plat::DialogItem ok;
  ok.kind = plat::ItemClass::PushButton;
  ok.id = IDC_OK;
  ok.text = QStringLiteral("OK");
  ok.rect = QRect(104, 101, 62, 17);
  ok.style = plat::WS_TABSTOP;
  t.items.push_back(ok);
  plat::Resources::RegisterDialog(IDD_ABOUTBOX, t);
}

bool CAboutDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  // The result tells how the box was closed: 0 for the OK button, -2 for OnCancel, and this -1
  // when OnClose ends it with nothing else chosen.
  m_result = -1;

  // The title and the blank label are set once, so local objects hold them just long enough and
  // let go. The version and firmware labels stay attached until OnDestroy, because the reply
  // writes the firmware text later.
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

  // The language text is itself the format that receives 2 and 17.
  const std::string version = ReadLanguageText("INFORMAZIONI", "s1", "---", kTextSize);
  m_version.SetCaption(plat::FormatChecked(version, kVersionMajor, kVersionMinor));
  m_firmware.SetCaption(QString());

  // The request goes out after the labels are attached and the firmware text is emptied, since
  // OnMessage writes the answer into m_firmware. Handle() names this window as the one to be
  // answered.
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_IDENTIFY, Handle(), 0, 0);
  g_serialLink.InsOFF();
  GotoDlgCtrl(IDC_OK);
  // As in Win32 dialogs, false says that the focus was already placed, here on OK; true would ask
  // for the default focus.
  return false;
}

void CAboutDlg::OnOK() {}  // Enter does nothing

void CAboutDlg::OnCancel() {
  m_result = -2;
  g_deviceLink.CancelPending();
  EndDialog(m_result);
}

void CAboutDlg::OnClose() {
  g_deviceLink.CancelPending();
  EndDialog(m_result);
}

// OK is handled here as a click, not through OnOK, which is kept empty so that Enter leaves the
// box open.
void CAboutDlg::OnCommand(int id, int code) {
  if (id == IDC_OK && code == plat::BN_CLICKED) {
    m_result = 0;
    g_deviceLink.CancelPending();
    EndDialog(m_result);
  }
}

// A link reply hands over its block, which is freed here whatever the reply was; free accepts
// null. Other messages return before that, so their lParam is never treated as a block. For
// CMD_IDENTIFY the release is the byte at index 1, shown as a number. After a failure the label
// takes its text once the message box is dismissed.
void CAboutDlg::OnMessage(uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (message != WM_LINK_REPLY) return;
  auto* block = reinterpret_cast<unsigned char*>(lParam);
  if (wParam == CMD_IDENTIFY && block != nullptr) {
    const std::string format = ReadLanguageText("INFORMAZIONI", "s2", "", kTextSize);
    m_firmware.SetCaption(plat::FormatChecked(format, static_cast<int>(block[1])));
  } else if (wParam == LINK_REPLY_FAILED) {
    MessageBox(LanguageText("ERRORI", "s13", "", kTextSize), QString(), plat::MB_OK | plat::MB_ICONHAND);
    m_firmware.SetCaption(ReadLanguageText("INFORMAZIONI", "s3", "", kTextSize));
  }
  std::free(block);
}

void CAboutDlg::OnDestroy() {
  m_version.Detach();
  m_firmware.Detach();
}
