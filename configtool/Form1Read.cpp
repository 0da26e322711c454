// Parameter read, the communication-error question and the shared display helpers.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "Form1.h"
#include "Module1.h"
#include "ThermometerBar.h"
#include "protocol/SCommands.h"
#include "forms/FormTimer.h"
#include "forms/FormatPattern.h"
#include "sync/TimeScale.h"
#include "ui/MessageBox.h"

namespace {

void SetBackground(QLineEdit* edit, const QColor& colour) {
  QPalette p = edit->palette();
  p.setColor(QPalette::Base, colour);
  edit->setPalette(p);
}

void SelectEntry(QComboBox* combo, int index) {
  if (index >= 0 && index < combo->count()) {
    combo->setCurrentIndex(index);
  } else {
    // A value the list has no entry for: shown as no selection.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
  }
}

}  // namespace

// Yes repeats nothing by itself: the callers keep their state, so running polling goes on at its
// next tick, but a failed read must be started again. After No, each caller shuts down its own
// side.
bool Form1::AskRetry() {
  ShowLamp(2);
  const QString text = Module1::MSG_ERR_COMM + QChar(10) + QChar(13) + Module1::MSG_RIPROVA;
  const bool yes = plat::MessageBox(this, text, QStringLiteral("Kelvast"),
                                    plat::MB_YESNO | plat::MB_ICONSTOP) == plat::IDYES;
  // Yes goes on with the next exchange: on a port that hung up it could never be answered.
  if (yes) ReopenLostPort();
  return yes;
}

void Form1::ReopenLostPort() {
  // The flag outlives a failed opening, so a later call tries again even if the closed port no
  // longer reports the hang-up.
  if (MSComm1.HasHungUp()) m_portLost = true;
  if (!m_portLost) return;
  MSComm1.SetPortOpen(false);
  const int position = ComCom->currentIndex();
  if (position >= 0) MSComm1.SetCommPort(PortOfEntry(position));
  // A failure leaves the port closed: the next exchange fails and asks again.
  if (MSComm1.SetPortOpen(true) == 0) m_portLost = false;
}

void Form1::StartPolling() {
  Timer1->SetInterval(static_cast<int>(plat::TimeScale::Scale(300)));
  Timer1->SetEnabled(true);
}

// The reply holds the 7 echo bytes, 2 more, the data from position 10 on, and one last byte that
// is awaited but not copied. For count 5 that is 15 bytes with the data at 10 to 14. On failure
// data keeps its old content.
bool Form1::ReadBlock(int address, int count, std::string& data) {
  const std::string frame = Frame(SCMD_READ, 0, address, count, 0);
  const size_t mincar = 7 + 3 + static_cast<size_t>(count);
  const std::string reply = TRASMETTI(frame, 0.5, mincar);
  if (!ReplyGood(reply, frame, mincar)) return false;
  data.clear();
  for (int i = 0; i < count; ++i) data += static_cast<char>(Byte(reply, 10 + i));
  return true;
}

// Three block reads run in a chain, and the first failure skips the rest. Values are shown as they
// arrive, but m_read and m_parametersRead are set only after the third block, so a partial read
// never passes as a complete one. If the user answers Yes after a failure, the partial values stay
// on display and polling continues, yet the write still refuses.
void Form1::Com_LETT_Click() {
  const bool wasBusy = m_busy;
  m_busy = true;
  m_parametersRead = false;
  ReopenLostPort();
  ComCom->setEnabled(false);
  // Polling can start before the read is done because Timer1_Timer drops its ticks while m_busy is
  // set.
  StartPolling();
  Comm_IM->setEnabled(true);
  for (QLineEdit* t : TextI) SetBackground(t, Qt::white);

  std::string d;
  ReadRecord record;
  bool ok = ReadBlock(SADDR_SENSOR_TYPE, 5, d);
  if (ok) {
    // The step through uint8_t keeps bytes from 128 up positive where char is signed; 200 would
    // otherwise become -56.
    auto byte = [&](int i) { return static_cast<int16_t>(static_cast<uint8_t>(d[i])); };
    Tipo_sensore = byte(0);
    Label_TP->setText(Tipo_sensore == 0 ? QStringLiteral("TCK") : QStringLiteral("Pt100"));
    // Every scale but the thermocouple's has its zero inside the bar.
    PictureT->SetZeroMark(Tipo_sensore != 0 ? 1825 : -1);
    Tipo_uscita = byte(1);
    Label_TU->setText(Tipo_uscita == 0 ? QStringLiteral("PNP") : QStringLiteral("NPN"));
    Azione = byte(2);
    SelectEntry(Combo2, Azione);
    // An action beyond the list falls back to 10, the value start-up and STOP set.
    Module1::AZIONE_SEL = Azione < Combo2->count() ? Azione : int16_t{10};
    Start_c = byte(3);
    SelectEntry(Combo3, Start_c);
    Ritenzione_s = byte(4);
    SelectEntry(Combo1, Ritenzione_s);
    // The raw bytes are recorded even when a list has no entry for them, so later comparisons use
    // what the device held.
    for (int a = SADDR_ACTION; a <= SADDR_HOLD; ++a) record.bytes[a] = byte(a - SADDR_SENSOR_TYPE);
    ok = ReadBlock(SADDR_THRESHOLD_MAX, 4, d);
  }
  if (ok) {
    auto word = [&](int i) {
      // High byte first, signed: 255 and 56 make 65336, which becomes -200, shown as -20.0 for
      // sensor type 1 and as -200 otherwise.
      int32_t v = 256 * static_cast<uint8_t>(d[i]) + static_cast<uint8_t>(d[i + 1]);
      return v >= 32768 ? v - 65536 : v;
    };
    Set_point_max = word(0);
    Set_point_min = word(2);
    for (int i = 0; i < 4; ++i) record.bytes[SADDR_THRESHOLD_MAX + i] = static_cast<uint8_t>(d[i]);
    if (Tipo_sensore == 1) {
      TextI[0]->setText(plat::FormatPattern::Format(Set_point_max / 10.0, "###0.0", m_locale));
      TextI[1]->setText(plat::FormatPattern::Format(Set_point_min / 10.0, "###0.0", m_locale));
    } else {
      TextI[0]->setText(plat::FormatPattern::Format(Set_point_max, "#####0", m_locale));
      TextI[1]->setText(plat::FormatPattern::Format(Set_point_min, "#####0", m_locale));
    }
    ok = ReadBlock(SADDR_SERIAL, 4, d);
  }
  if (ok) {
    // Serial number and lot stay unsigned, 0 to 65535, unlike the set points.
    Serial_number = 256 * static_cast<uint8_t>(d[0]) + static_cast<uint8_t>(d[1]);
    Label_NS->setText(QString::number(Serial_number));
    Lotto_produzione = 256 * static_cast<uint8_t>(d[2]) + static_cast<uint8_t>(d[3]);
    Label_LL->setText(plat::FormatPattern::Format(Lotto_produzione, "0000", m_locale));
    record.identity = {Tipo_sensore, Tipo_uscita, Serial_number, Lotto_produzione};
    m_read = record;
    m_parametersRead = MSComm1.PortOpen();
  }
  if (!ok && !AskRetry()) {
    ComCom->setEnabled(true);
    ClearDisplays();  // polling off, write disabled, displays cleared
  }
  m_busy = wasBusy;
}
