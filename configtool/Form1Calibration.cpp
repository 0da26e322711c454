// Calibration through an external calibrator (phases 1 to 3 on the calibrator, phase 4 on the
// device) and the restore-defaults write. No control of the form starts these procedures.
#include <QLabel>

#include "CalibratorPort.h"
#include "Form1.h"
#include "forms/FormTimer.h"
#include "forms/FormatPattern.h"
#include "forms/NumberText.h"
#include "protocol/SCommands.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"
#include "ui/MessageBox.h"

namespace {

struct CalibrationPoint {
  const char* caption;
  int frame[7];
  uint8_t command;
};

// Point 2's calibrator frame sets 1000.0 °C (10000 tenths, with its own check byte); its caption
// names that temperature.
const CalibrationPoint kPoints[3] = {
    {"Set 25,0°C - fase 3/4", {1, 27, 0, 250, 0, 0, 122}, SCMD_CAL_POINT_0},
    {"Set 510,0°C - fase 3/4", {1, 27, 19, 236, 0, 0, 127}, SCMD_CAL_POINT_1},
    {"Set 1000,0°C - fase 3/4", {1, 27, 39, 16, 0, 0, 55}, SCMD_CAL_POINT_2},
};

// The settling countdown may run up to a day.
uint32_t SecondsToMs(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<uint32_t>(std::min(seconds, 86400.0) * 1000 + 0.5);
}

}  // namespace

std::string Form1::TRASMETTI2(const std::string& stra, double maxtimeout, size_t mincar) {
  return Transfer(MSComm2, 3, stra, maxtimeout, mincar).reply;
}

int16_t Form1::MANDA(int b1, int b2, int b3, int b4, int b5, int b6, int b7) {
  const int bytes[7] = {b1, b2, b3, b4, b5, b6, b7};
  // A value no byte can carry is not cut down to one: the frame is not sent at all.
  for (int b : bytes) {
    if (b < 0 || b > 255) return 1;
  }
  int16_t error = 0;
  int sum = 0;
  for (int i = 0; i < 7; ++i) {
    const std::string one(1, static_cast<char>(static_cast<uint8_t>(bytes[i])));
    const std::string reply = TRASMETTI2(one, i == 0 ? 1.0 : 0.5, 1);
    const int first = reply.empty() ? -1 : static_cast<uint8_t>(reply[0]);
    if (i == 0 && first != bytes[0]) error = 1;
    if (i == 1 && reply != one) error = 1;
    if (i >= 2 && i <= 5) sum += first < 0 ? 0 : first;
    // Calibrators give the check byte back either as the low byte of the data sum or, as the
    // frames carry it, as that sum modulo 128; either passes.
    if (i == 6 && first != (sum & 255) && first != sum % 128) error = 1;
    ASPETTA(i < 6 ? 0.1 : 0.2);
  }
  return error;
}

int16_t Form1::CALIB_AUTO(int16_t& x) {
  // The calibrator's port is opened for the procedure from its stored setting (unless it is open
  // already) and closed again at its end. Without it every calibrator byte times out.
  const bool openedHere = !MSComm2.PortOpen() && CalibratorPort::Open(MSComm2);
  struct CloseAtEnd {
    plat::CommControl& port;
    bool close;
    ~CloseAtEnd() {
      if (close) port.SetPortOpen(false);
    }
  } closeAtEnd{MSComm2, openedHere};
  const bool haveLabel = x >= 0 && x < static_cast<int>(Label_ca.size());
  auto caption = [&](const QString& text) {
    if (haveLabel) {
      Label_ca[x]->setText(text);
      Label_ca[x]->repaint();
    }
    Label_ca[9]->setText(text);
    Label_ca[9]->repaint();
  };
  if (haveLabel) {
    Label_ca[x]->show();
    Label_ca[x]->setText(QStringLiteral("Set termocoppia K - fase 1/4"));
    Label_ca[x]->repaint();
  }
  if (x == 9) Label_ca[9]->hide();
  Label_ca[9]->setText(QStringLiteral("Set termocoppia K - fase 1/4"));
  Label_ca[9]->repaint();
  if (MANDA(1, 25, 1, 0, 0, 0, 1) != 0) return 1;
  ASPETTA(1);
  caption(QStringLiteral("Set Rject,ITS90, °C, Out - fase 2/4"));
  if (MANDA(1, 26, 59, 0, 0, 0, 59) != 0) return 1;
  ASPETTA(1);
  if (x >= 0 && x <= 2) {
    const CalibrationPoint& p = kPoints[x];
    caption(QString::fromUtf8(p.caption));
    const int* f = p.frame;
    if (MANDA(f[0], f[1], f[2], f[3], f[4], f[5], f[6]) != 0) return 1;
  } else if (x == 9) {
    return 0;
  }
  // Settling time, on the clock tests can speed up; the caption counts nominal seconds.
  const uint32_t nominal = SecondsToMs(SEC_CAL);
  const uint32_t total = plat::TimeScale::Scale(nominal);
  const double factor = total > 0 ? static_cast<double>(nominal) / total : 1.0;
  const uint32_t start = plat::GetTickCount();
  for (;;) {
    if (plat::TickElapsed(start, plat::GetTickCount()) >= total) return 0;
    ASPETTA(0.1);
    auto remaining = [&] {
      const double left = (static_cast<double>(total) -
                           plat::TickElapsed(start, plat::GetTickCount())) * factor / 1000.0;
      return QStringLiteral("Contdown sec.    ") +
             plat::FormatPattern::Format(std::abs(left), QStringLiteral("0.0"), m_locale);
    };
    if (haveLabel) {
      Label_ca[x]->setText(remaining());
      Label_ca[x]->repaint();
    }
    Label_ca[9]->setText(remaining());
    Label_ca[9]->repaint();
  }
}

void Form1::FASE_FINALE(int16_t& point) {
  const bool haveLabel = point >= 0 && point < static_cast<int>(Label_ca.size());
  auto hideLabels = [&] {
    if (haveLabel) Label_ca[point]->hide();
    Label_ca[9]->hide();
  };
  if (point < 0 || point > 2) {
    // Only the points 0, 1 and 2 have a device command.
    hideLabels();
    return;
  }
  const bool wasBusy = m_busy;
  m_busy = true;
  setCursor(Qt::WaitCursor);
  Label_ca[point]->setText(QStringLiteral("ultima fase - fase 4/4"));
  Label_ca[point]->repaint();
  Label_ca[9]->setText(QStringLiteral("ultima fase - fase 4/4"));
  Label_ca[9]->repaint();
  const std::string frame = Frame(kPoints[point].command, 0, 0, 0, 0);
  const std::string reply = TRASMETTI(frame, 0.5, 13);
  if (!ReplyGood(reply, frame, 13)) {
    if (!AskRetry()) SPEGNI_COMM();
    unsetCursor();
    hideLabels();
    m_busy = wasBusy;
    return;
  }
  int high = Byte(reply, 10);
  const int low = Byte(reply, 11);
  const QString sign = high >= 128 ? QStringLiteral("-") : QString();
  high &= 0x7F;
  const QString value = sign + plat::NumberText::Str(high * 256 + low);
  Label_ca[point]->setText(value);
  Label_ca[9]->setText(value);
  LEGGI_valori_CAL();
  unsetCursor();
  hideLabels();
  m_busy = wasBusy;
}

void Form1::FASE_SENZA_CAL(int16_t& point) {
  SENZA_CAL = 1;
  int16_t copy = point;
  FASE_FINALE(copy);
  SENZA_CAL = 0;
}

void Form1::LEGGI_valori_CAL() {
  const bool wasBusy = m_busy;
  m_busy = true;
  setCursor(Qt::WaitCursor);
  const std::string frame = Frame(SCMD_READ, 0, SADDR_CALIBRATION, 6, 0);
  const std::string reply = TRASMETTI(frame, 0.5, 16);
  if (!ReplyGood(reply, frame, 16)) {
    if (!AskRetry()) SPEGNI_COMM();
  } else {
    for (int i = 0; i < 3; ++i)
      m_calibrationValues[i] = Byte(reply, 10 + 2 * i) * 256 + Byte(reply, 11 + 2 * i);
  }
  unsetCursor();
  m_busy = wasBusy;
}

void Form1::SET_DEFAULT() {
  const int answer = plat::MessageBox(
      this, QStringLiteral("Vuoi veramente settare tutti i parametri con valori di default?"),
      QStringLiteral("Conferma"), plat::MB_OKCANCEL);
  if (answer != plat::IDOK) return;
  const bool wasBusy = m_busy;
  m_busy = true;
  setCursor(Qt::WaitCursor);
  // The device's parameters change (or may have changed, when the echo fails): what the form
  // shows is no longer what it holds.
  m_parametersRead = false;
  int16_t value = SRESTORE_DEFAULTS;
  if (MONO_SCRIVI(SADDR_RESTORE, value) != 0) {
    ShowLamp(2);
    plat::MessageBox(this, QStringLiteral("Si e' presentato un errore di comunicazione"),
                     QStringLiteral("Kelvast"), plat::MB_OK | plat::MB_ICONSTOP);
  }
  unsetCursor();
  m_busy = wasBusy;
}
