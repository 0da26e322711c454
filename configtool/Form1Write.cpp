// Parameter write: checks and corrects the set points, writes addresses 3 to 9, reads back.
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

#include "Form1.h"
#include "protocol/SCommands.h"
#include "forms/FormatPattern.h"
#include "forms/NumberText.h"

namespace {

// The light yellow that marks a corrected entry.
const QColor kCorrected(0xFF, 0xFF, 0x80);

}  // namespace

double Form1::EntryNumber(int element) const {
  // The entries show numbers with the user's decimal separator; read them back the same way.
  QString text = TextI[element]->text();
  const QString point = m_locale.decimalPoint();
  if (point != QStringLiteral(".")) text.replace(point, QStringLiteral("."));
  return plat::NumberText::Val(text);
}

void Form1::SetEntryCorrected(int element, const QString& text) {
  TextI[element]->setText(text);
  QPalette p = TextI[element]->palette();
  p.setColor(QPalette::Base, kCorrected);
  TextI[element]->setPalette(p);
}

void Form1::Comm_IM_Click() {
  if (m_busy) return;
  ProgressBar1->setValue(3);
  ProgressBar1->show();
  if (Tipo_sensore != 0 && Tipo_sensore != 1) {
    // No set-point coding is known for this sensor: nothing is written.
    ProgressBar1->hide();
    return;
  }
  m_busy = true;
  const bool pt100 = Tipo_sensore == 1;
  std::array<int, 10> value{};
  // A list without a selection keeps the value the device gave at the last read.
  auto index = [](QComboBox* c, int lastRead) {
    return c->currentIndex() >= 0 ? c->currentIndex() : std::clamp(lastRead, 0, 255);
  };
  value[3] = index(Combo2, Azione);
  value[4] = index(Combo3, Start_c);
  value[5] = index(Combo1, Ritenzione_s);

  auto text = [&](double v) {
    return pt100 ? plat::FormatPattern::Format(v, "###0.0", m_locale)
                 : plat::FormatPattern::Format(v, "#####0", m_locale);
  };
  // Set points travel as signed 16-bit numbers (tenths for a Pt100): larger entries are brought
  // to the nearest value that fits.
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
    encode(0, 6);
    if (EntryNumber(1) < -100) SetEntryCorrected(1, text(-100));
    encode(1, 8);
  } else {
    if (EntryNumber(0) > 1100) SetEntryCorrected(0, text(1100));
    encode(0, 6);
    if (EntryNumber(0) < EntryNumber(1)) SetEntryCorrected(1, TextI[0]->text());
    encode(1, 8);
  }

  setCursor(Qt::WaitCursor);
  m_lastWrittenAddress = 0;
  bool ok = true;
  for (int address = 3; address <= 9 && ok; ++address) {
    const std::string frame = Frame(SCMD_WRITE, 0, address, value[address], 0);
    const std::string reply = TRASMETTI(frame, 0.5, 10);
    ProgressBar1->setValue(address);
    ok = reply.size() >= 7 && reply.compare(0, 7, frame) == 0;
    if (ok) m_lastWrittenAddress = address;
  }
  if (ok) {
    Com_LETT_Click();
  } else if (!AskRetry()) {
    SPEGNI_COMM();
  }
  unsetCursor();
  ProgressBar1->setValue(3);
  ProgressBar1->hide();
  m_busy = false;
}
