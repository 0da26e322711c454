// The live temperature: one status exchange per tick of Timer1.
#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "Form1.h"
#include "protocol/SCommands.h"
#include "ThermometerBar.h"
#include "forms/FormTimer.h"
#include "forms/FormatPattern.h"

void Form1::Timer1_Timer() {
  // A handler that holds the port (or its question box) finishes before the next poll.
  if (m_busy) return;
  m_busy = true;
  setCursor(Qt::WaitCursor);
  const std::string frame = Frame(SCMD_STATUS, 0, 0, 0, 0);
  const std::string reply = TRASMETTI(frame, 0.5, 13);
  if (!ReplyGood(reply, frame, 13)) {
    if (!AskRetry()) {
      ComCom->setEnabled(true);
      ClearDisplays();
    }
  } else {
    ApplyPollValue(Byte(reply, 10), Byte(reply, 11), Byte(reply, 12));
  }
  unsetCursor();
  m_busy = false;
}

void Form1::ApplyPollValue(int high, int low, int flags) {
  // The text follows the Pt100 coding for sensor type 1 only; the bar keeps its thermocouple
  // scale for type 0 only and draws any other type on the scale with the zero inside.
  double width = 0;
  if (Tipo_sensore == 1) {
    const bool negative = high >= 128;
    const int magnitude = negative ? 65536 - (high * 256 + low) : high * 256 + low;
    if ((!negative && magnitude > 5000) || (negative && magnitude > 1000)) {
      Label_TE->setText(QStringLiteral("out range"));
    } else {
      Label_TE->setText((negative ? QStringLiteral("-") : QString()) +
                        plat::FormatPattern::Format(magnitude / 10.0, QStringLiteral("##0.0°"), m_locale));
    }
    width = negative ? 1820 - magnitude * 1.57 : magnitude * 1.57 + 1825;
  } else {
    const int value = high * 256 + low;
    Label_TE->setText(QStringLiteral(" ") + QString::number(value) + QStringLiteral("°"));
    width = Tipo_sensore == 0 ? value * 8.79 : value * 1.57 + 1825;
  }
  // Below the scale the bar stays empty.
  PictureT->SetWidthTwips(std::max(width, 0.0));
  Label_AL->setText((flags & 64) ? QStringLiteral("ON") : QStringLiteral("OFF"));
}
