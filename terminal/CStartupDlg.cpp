#include "CStartupDlg.h"

#include <QFrame>
#include <QLabel>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "WriteChecks.h"
#include "profile/PrivateProfile.h"
#include "protocol/TemperatureConversions.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "sync/TimeScale.h"
#include "text/FormatChecked.h"
#include "ui/DialogUnits.h"
#include "ui/FontForFace.h"

namespace {

constexpr int kStartupWaitMs = 4000;
constexpr int kFirstFallbackPort = 1;
constexpr int kLastFallbackPort = 4;
constexpr size_t kMessageSize = 100;
constexpr const char* kCorrupt = "FILE STRINGHE CORROTTO";
constexpr const char* kError = "ERRORE";
const QRect kNameRect(0, 105, 360, 20);    // dialog units
const QRect kPictureRect(0, 0, 362, 101);  // dialog units

// The port number in a porta_com value: the decimal number after its first three characters
// ("COM3" and "COM3:" give 3); 0 when there is none.
int PortOfValue(const std::string& value) {
  if (value.size() < 3) return 0;
  errno = 0;
  const long n = std::strtol(value.c_str() + 3, nullptr, 10);
  if (errno != 0 || n < 0 || n > INT_MAX) return 0;
  return static_cast<int>(n);
}

// URCA/MUL_PRECIS: an optional sign, then decimal digits (or "0x" and hexadecimal ones) up to the
// first other character, as the profile's whole numbers are read, but never wrapped: a value past
// 2^40 either way counts as 2^40. 27 when the key is missing or empty.
long long GainFactorOfValue(const std::string& value) {
  constexpr long long kDefault = 27, kBeyond = 1LL << 40;
  if (value.empty()) return kDefault;
  size_t i = 0;
  const bool negative = value[0] == '-';
  if (value[0] == '+' || value[0] == '-') ++i;
  int base = 10;
  if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) base = 16, i += 2;
  long long n = 0;
  for (; i < value.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
    const int digit = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) break;
    n = std::min(n * base + digit, kBeyond);
  }
  return negative ? -n : n;
}

int Activate(int port) {
  return g_serialLink.AttivaComunicazione(static_cast<unsigned>(port), static_cast<unsigned long>(g_baudRate), 0,
                                          static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr);
}

CStartupDlg::Look& CurrentLook() {
  static CStartupDlg::Look look;
  return look;
}

}  // namespace

CStartupDlg::CStartupDlg(QWidget* parent) : plat::DialogBase(IDD_STARTUP, parent) {}

void CStartupDlg::SetLook(const Look& look) { CurrentLook() = look; }

CStartupDlg::~CStartupDlg() = default;

void CStartupDlg::CreateNameLabel() {
  const QString caption = CurrentLook().caption;
  if (m_name.Create(this)) {
    m_name.SetCaption(caption);
    m_name.SetFont(*g_lcdFont);
    m_name.SetTextAlign(CLabelControl::kAlignCenter);
    m_name.GetWidget()->show();
    AddControl(IDC_STARTUP_LABEL, m_name.GetWidget());
    return;
  }
  // The control files are registered at every start without waiting; on the very first start the
  // Forms label may not be known yet, so the same text stands in a plain label.
  m_plainName = new QLabel(caption, this);
  m_plainName->setFont(*g_lcdFont);
  m_plainName->setAlignment(Qt::AlignCenter);
  m_plainName->show();
  AddControl(IDC_STARTUP_LABEL, m_plainName);
}

void CStartupDlg::LayOut() {
  // The picture keeps its own size, centred above the name; the window grows to hold both, and a
  // thin frame goes round it.
  const plat::DialogUnits du(font());
  const QRect nameRect = du.MapDialogRect(kNameRect);
  if (!CurrentLook().centredInFrame) {
    // The template's places: the picture fills its box in the top left, whatever the dialog
    // units come to on this machine, and the name lies below it.
    setFixedSize(size());
    if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(IDC_STARTUP_PICTURE))) {
      const QRect box = du.MapDialogRect(kPictureRect);
      const QPixmap own = picture->pixmap();
      if (!own.isNull() && own.size() != box.size())
        picture->setPixmap(own.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
      picture->setGeometry(box);
    }
    if (QWidget* name = GetDlgItem(IDC_STARTUP_LABEL)) name->setGeometry(nameRect);
    return;
  }
  QWidget* picture = GetDlgItem(IDC_STARTUP_PICTURE);
  const QSize pictureSize = picture != nullptr ? picture->size() : QSize();
  const int margin = du.MapX(2);
  const int w = std::max(width(), pictureSize.width() + 2 * margin);
  const int pictureBottom = std::max(nameRect.top() - margin, margin + pictureSize.height());
  const int h = std::max(height(), pictureBottom + margin + nameRect.height() + margin);
  setFixedSize(w, h);
  if (picture != nullptr) picture->move((w - pictureSize.width()) / 2, margin);
  if (QWidget* name = GetDlgItem(IDC_STARTUP_LABEL)) {
    name->setGeometry(margin, pictureBottom + margin, w - 2 * margin, nameRect.height());
  }
  m_border = new QFrame(this);
  m_border->setFrameStyle(QFrame::Box | QFrame::Plain);
  m_border->setGeometry(rect());
  m_border->lower();
  m_border->show();
}

bool CStartupDlg::OpenLink() {
  if (Activate(g_comPort) == SER_OK) return true;

  MessageBox(LanguageText("ERRORI", "S2", kCorrupt, kMessageSize),
             LanguageText("ERRORI", "S1", kError, kMessageSize), plat::MB_ICONEXCLAMATION);
  for (int port = kFirstFallbackPort; port <= kLastFallbackPort; ++port) {
    if (port == m_configuredPort) continue;
    if (Activate(port) != SER_OK) continue;
    const std::string format = ReadLanguageText("ERRORI", "S4", kCorrupt, kMessageSize);
    MessageBox(QString::fromStdString(plat::FormatChecked(format, m_configuredPort, port)),
               LanguageText("ERRORI", "S3", kError, kMessageSize), plat::MB_OK);
    g_comPort = port;
    return true;
  }
  MessageBox(LanguageText("ERRORI", "S6", kCorrupt, kMessageSize),
             LanguageText("ERRORI", "S5", kError, kMessageSize), plat::MB_ICONEXCLAMATION);
  return false;
}

bool CStartupDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();

  g_lcdFont = plat::FontForFace("LcdD", 24);
  if (plat::FamilyForFace("LcdD").isEmpty()) {
    g_lcdFont.reset();
    MessageBox("FontLCD.CreateFont(..) failed", QString(), plat::MB_OK);
    EndDialog(0);
    return true;
  }
  g_lcdFont->setWeight(QFont::Normal);

  CreateNameLabel();
  LayOut();

  g_baudRate = plat::GetPrivateProfileInt("CONFIGURAZIONE", "BAUDRATE", 9600, g_configFile);
  plat::GetPrivateProfileInt("CONFIGURAZIONE", "BAUDRATEN", 19200, g_configFile);  // no effect
  // The thermocouple gain is worked out with this factor as a signed 16-bit number: a value the
  // word cannot hold, or 0, is reported here and kept out (0 gives no gain, so none is written).
  const long long factor =
      GainFactorOfValue(plat::GetPrivateProfileString("URCA", "MUL_PRECIS", "", 200, g_configFile));
  g_gainMultiplier = factor >= INT16_MIN && factor <= INT16_MAX ? static_cast<int32_t>(factor) : 0;
  if (g_gainMultiplier == 0)
    MessageBox(LanguageText("ERRORI", kGainFactorKey, "", kMessageSize * 2), QString(), plat::MB_ICONEXCLAMATION);
  const std::string port = plat::GetPrivateProfileString("CONFIGURAZIONE", "porta_com", "", 200, g_configFile);
  m_configuredPort = PortOfValue(port);
  g_comPort = m_configuredPort;

  if (!OpenLink()) {
    EndDialog(0);
    return true;
  }

  plat::SerialPort* device = g_serialLink.retHandleCommDevice();
  if (device == nullptr || device->EscapeCommFunction(plat::SETRTS) != 0) {
    MessageBox(LanguageText("ERRORI", "s31", "", kMessageSize), QString(""), plat::MB_ICONEXCLAMATION);
    g_serialLink.DisattivaComunicazione();
    EndDialog(0);
    return true;
  }

  // The device gets four seconds after RTS before the first command.
  SetTimer(TIMER_STARTUP, static_cast<int>(plat::TimeScale::Scale(kStartupWaitMs)));
  return true;
}

void CStartupDlg::OnTimer(int id) {
  if (id != TIMER_STARTUP) return;
  KillTimer(TIMER_STARTUP);
  EndDialog(1);
}

void CStartupDlg::OnDestroy() {
  m_name.Detach();
  if (m_plainName) delete m_plainName.data();
  if (m_border) delete m_border.data();
}
