// Parameter write: checks what is to be written, corrects the set points, writes addresses 3 to
// 9 as one batch (again whole on request after a failure), reads back and compares.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <algorithm>

#include "Form1.h"
#include "Module1.h"
#include "protocol/SCommands.h"
#include "forms/FormatPattern.h"
#include "forms/NumberText.h"
#include "ui/MessageBox.h"

namespace {

// The light yellow that marks a corrected entry.
const QColor kCorrected(0xFF, 0xFF, 0x80);

constexpr int kFirstAddress = SADDR_ACTION;       // 3
constexpr int kLastAddress = SADDR_THRESHOLD_MIN + 1;  // 9

}  // namespace

double Form1::EntryNumber(int element) const {
  // The entries show numbers with the user's decimal separator; read them back the same way.
  QString text = TextI[element]->text();
  const QString point = m_locale.decimalPoint();
  if (point != QStringLiteral(".")) text.replace(point, QStringLiteral("."));
  return plat::NumberText::Val(text);
}

bool Form1::EntryIsNumber(int element) const {
  QString text = TextI[element]->text();
  const QString point = m_locale.decimalPoint();
  if (point != QStringLiteral(".")) text.replace(point, QStringLiteral("."));
  static const QRegularExpression kNumber(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)\s*$)"));
  return kNumber.match(text).hasMatch();
}

void Form1::SetEntryCorrected(int element, const QString& text) {
  TextI[element]->setText(text);
  QPalette p = TextI[element]->palette();
  p.setColor(QPalette::Base, kCorrected);
  TextI[element]->setPalette(p);
}

void Form1::RefuseWrite(const QString& text) {
  plat::MessageBox(this, text, QStringLiteral("Kelvast"), plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void Form1::RefuseUnread(const QString& text) {
  // What the form shows may belong to another device, and the temperature would go on being
  // decoded with that device's sensor type: the form goes back to the state STOP leaves (polling
  // off, displays cleared, port list free) before it says why, and a read starts again.
  Command1_Click();
  RefuseWrite(text);
}

QString Form1::SettingName(int address) const {
  switch (address) {
    case SADDR_ACTION: return Label1[9]->text();
    case SADDR_EMERGENCY: return Label1[10]->text();
    case SADDR_HOLD: return Label1[8]->text();
    case SADDR_THRESHOLD_MAX: return Module1::MSG_SET_POINT.arg(Label1[6]->text());
    default: return Module1::MSG_SET_POINT.arg(Label1[7]->text());
  }
}

bool Form1::AskWriteAgain(int failedAddress) {
  ShowLamp(2);
  QStringList missing;
  QStringList withAddresses;  // for the end of a session while the question is open
  auto add = [&](const QString& name, int first, int last) {
    missing << name;
    withAddresses << (first == last ? QStringLiteral("%1 [%2]").arg(name).arg(first)
                                    : QStringLiteral("%1 [%2-%3]").arg(name).arg(first).arg(last));
  };
  for (int address : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD})
    if (failedAddress <= address) add(SettingName(address), address, address);
  // A failure at a low byte leaves that set point with its new high byte and its old low byte.
  for (int high : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN}) {
    if (failedAddress > high + 1) continue;
    add(failedAddress == high + 1 ? Module1::MSG_SCRITTO_IN_PARTE.arg(SettingName(high))
                                  : SettingName(high),
        high, high + 1);
  }
  const QString text = Module1::MSG_ERR_COMM + QChar(10) + QChar(13) +
                       Module1::MSG_NON_CONFERMATI.arg(missing.join(QStringLiteral(", "))) +
                       QChar(10) + QChar(13) + Module1::MSG_RISCRIVI;
  // A session that ends while the question is open answers it as closed and ends the program
  // there: nothing more is written, and its closing names what stays unconfirmed.
  m_unfinishedWrite = Module1::MSG_FINE_SESSIONE.arg(QStringLiteral("KelvastT"),
                                                     withAddresses.join(QStringLiteral(", ")));
  const bool yes = plat::MessageBox(this, text, QStringLiteral("Kelvast"),
                                    plat::MB_YESNO | plat::MB_ICONSTOP) == plat::IDYES;
  m_unfinishedWrite.clear();
  return yes;
}

QStringList Form1::NotHeld(const std::array<int, 10>& batch) const {
  QStringList names;
  for (int address : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD})
    if (m_read.bytes[address] != batch[address]) names << SettingName(address);
  for (int high : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN})
    if (m_read.bytes[high] != batch[high] || m_read.bytes[high + 1] != batch[high + 1])
      names << SettingName(high);
  return names;
}

Form1::DeviceCheck Form1::CheckDevice(const ReadRecord& read, const std::array<int, 10>& batch,
                                      QStringList& differing) {
  differing.clear();
  auto carried = [&](int address) { return batch[address] == read.bytes[address]; };
  auto setPointCarried = [&](int high) { return carried(high) && carried(high + 1); };
  const bool setPoints =
      setPointCarried(SADDR_THRESHOLD_MAX) || setPointCarried(SADDR_THRESHOLD_MIN);
  // The read's own frames, in its order, so any device that can be read answers them.
  std::string first, second, third;
  if (!ReadBlock(SADDR_SENSOR_TYPE, 5, first) ||
      (setPoints && !ReadBlock(SADDR_THRESHOLD_MAX, 4, second)) ||
      !ReadBlock(SADDR_SERIAL, 4, third))
    return DeviceCheck::NoAnswer;
  auto byte = [](const std::string& d, int i) { return static_cast<int>(static_cast<uint8_t>(d[i])); };
  const Identity now{byte(first, 0), byte(first, 1), 256 * byte(third, 0) + byte(third, 1),
                     256 * byte(third, 2) + byte(third, 3)};
  if (now.sensor != read.identity.sensor) differing << Label1[2]->text();
  if (now.output != read.identity.output) differing << Label1[3]->text();
  if (now.serial != read.identity.serial) differing << Label1[5]->text();
  if (now.lot != read.identity.lot) differing << Label1[4]->text();
  for (int address : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD}) {
    if (carried(address) && byte(first, address - SADDR_SENSOR_TYPE) != read.bytes[address])
      differing << SettingName(address);
  }
  for (int high : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN}) {
    const int i = high - SADDR_THRESHOLD_MAX;
    if (setPointCarried(high) &&
        (byte(second, i) != read.bytes[high] || byte(second, i + 1) != read.bytes[high + 1]))
      differing << SettingName(high);
  }
  if (differing.isEmpty()) return DeviceCheck::Same;
  m_parametersRead = false;
  return DeviceCheck::Other;
}

void Form1::Comm_IM_Click() {
  if (m_busy) return;
  // Everything is checked before the first byte goes out; a refusal sends nothing.
  if (!m_parametersRead || !MSComm1.PortOpen()) {
    RefuseUnread(Module1::MSG_LEGGI_PRIMA);
    return;
  }
  if (Tipo_sensore != 0 && Tipo_sensore != 1) {
    // No set-point coding is known for this sensor.
    RefuseWrite(Module1::MSG_SENSORE_IGNOTO.arg(Tipo_sensore));
    return;
  }
  // Each list must show one of its entries: the index is the byte written.
  struct List {
    QComboBox* combo;
    QLabel* caption;
  };
  const List lists[3] = {{Combo2, Label1[9]}, {Combo3, Label1[10]}, {Combo1, Label1[8]}};
  for (const List& l : lists) {
    const int i = l.combo->currentIndex();
    if (i < 0 || i > 1 || l.combo->currentText() != l.combo->itemText(i)) {
      RefuseWrite(Module1::MSG_SCEGLI_VOCE.arg(l.caption->text()));
      return;
    }
  }
  for (int e = 0; e < 2; ++e) {
    if (!EntryIsNumber(e)) {
      RefuseWrite(Module1::MSG_NON_NUMERO.arg(Module1::MSG_SET_POINT.arg(Label1[6 + e]->text())));
      return;
    }
  }

  m_busy = true;
  ProgressBar1->setValue(3);
  ProgressBar1->show();
  const bool pt100 = Tipo_sensore == 1;
  std::array<int, 10> value{};
  value[SADDR_ACTION] = Combo2->currentIndex();
  value[SADDR_EMERGENCY] = Combo3->currentIndex();
  value[SADDR_HOLD] = Combo1->currentIndex();

  auto text = [&](double v) {
    return pt100 ? plat::FormatPattern::Format(v, "###0.0", m_locale)
                 : plat::FormatPattern::Format(v, "#####0", m_locale);
  };
  // Set points travel as signed 16-bit numbers (tenths for a Pt100): larger entries are brought
  // to the nearest value that fits, and marked as corrected.
  const double unit = pt100 ? 10.0 : 1.0;
  for (int e = 0; e < 2; ++e) {
    const double n = EntryNumber(e);
    const double limited = std::clamp(n, -32768 / unit, 32767 / unit);
    if (limited != n) SetEntryCorrected(e, text(limited));
  }
  auto encode = [&](int element, int highAddress) {
    const int64_t v = plat::NumberText::RoundHalfEven(EntryNumber(element) * unit);
    const uint16_t bits = static_cast<uint16_t>(static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)));
    value[highAddress] = bits >> 8;
    value[highAddress + 1] = bits & 0xFF;
  };
  if (pt100) {
    if (EntryNumber(0) > 500) SetEntryCorrected(0, text(500));
    if (EntryNumber(1) > EntryNumber(0)) SetEntryCorrected(0, TextI[1]->text());
    encode(0, SADDR_THRESHOLD_MAX);
    if (EntryNumber(1) < -100) SetEntryCorrected(1, text(-100));
    encode(1, SADDR_THRESHOLD_MIN);
  } else {
    if (EntryNumber(0) > 1100) SetEntryCorrected(0, text(1100));
    encode(0, SADDR_THRESHOLD_MAX);
    if (EntryNumber(0) < EntryNumber(1)) SetEntryCorrected(1, TextI[0]->text());
    encode(1, SADDR_THRESHOLD_MIN);
  }
  // The whole batch is built before anything is sent; a byte that a frame cannot carry stops it.
  std::array<std::string, 10> frames;
  for (int address = kFirstAddress; address <= kLastAddress; ++address) {
    frames[address] = Frame(SCMD_WRITE, 0, address, value[address], 0);
    if (frames[address].empty()) {
      ProgressBar1->hide();
      m_busy = false;
      return;
    }
  }

  setCursor(Qt::WaitCursor);
  // The values go only to the device they were read from: before the batch and before every
  // repetition (a failed exchange may mean another device was connected) its identity and what
  // the batch carries over as read are read again.
  const ReadRecord read = m_read;
  int failedAt = kFirstAddress;  // where the device's confirmations end; nothing sent yet
  for (;;) {
    QStringList differing;
    const DeviceCheck check = CheckDevice(read, value, differing);
    if (check == DeviceCheck::Other) {
      RefuseUnread(Module1::MSG_ALTRO_DISPOSITIVO.arg(differing.join(QStringLiteral(", "))));
      break;
    }
    if (check == DeviceCheck::Same) {
      m_lastWrittenAddress = 0;
      failedAt = 0;
      for (int address = kFirstAddress; address <= kLastAddress; ++address) {
        const std::string reply = TRASMETTI(frames[address], 0.5, 10);
        ProgressBar1->setValue(address);
        if (reply.size() < 7 || reply.compare(0, 7, frames[address]) != 0) {
          failedAt = address;
          break;
        }
        m_lastWrittenAddress = address;
      }
      if (failedAt == 0) {
        // The read-back shows what the device on the port holds now. When that is not the device
        // checked before the batch, another one came in during it: the batch went in part to
        // each, and nothing says which values either holds. Not done: a new read comes first.
        // An acknowledged write proves nothing stored: the same device, or an unnumbered twin of
        // it put in during the batch, may hold other values than the batch sent. Not done either:
        // the form shows what the device holds, so a new write can start from there.
        Com_LETT_Click();
        if (m_parametersRead && !(m_read.identity == read.identity)) {
          m_parametersRead = false;
          RefuseWrite(Module1::MSG_CAMBIATO_IN_SCRITTURA);
        } else if (m_parametersRead) {
          const QStringList notHeld = NotHeld(value);
          if (!notHeld.isEmpty())
            RefuseWrite(Module1::MSG_NON_TENUTI.arg(notHeld.join(QStringLiteral(", "))));
        }
        break;
      }
    }
    // Yes writes the whole batch again, with the values asked for; No leaves it. Without an
    // answer to the identity read nothing was sent this time: the device holds what the last
    // attempt left.
    if (!AskWriteAgain(failedAt)) {
      SPEGNI_COMM();
      break;
    }
    ReopenLostPort();
    ProgressBar1->setValue(3);
  }
  unsetCursor();
  ProgressBar1->setValue(3);
  ProgressBar1->hide();
  m_busy = false;
}
