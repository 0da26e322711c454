// Further device commands: write two bytes, boot mode, one temperature reading.
#include "Form1.h"
#include "forms/FormatPattern.h"
#include "forms/NumberText.h"
#include "protocol/SCommands.h"

int16_t Form1::ALL_SCRIVI(double& datoh, double& datol) {
  // Rounding comes before the range check and takes halves to the even number: 2.5 goes out as 2,
  // while 255.5 becomes 256 and is refused.
  const int64_t high = plat::NumberText::RoundHalfEven(datoh);
  const int64_t low = plat::NumberText::RoundHalfEven(datol);
  // Bytes outside 0 .. 255 cannot go out: reported like a missing echo, nothing is sent.
  if (high < 0 || high > 255 || low < 0 || low > 255) return 1;
  const std::string frame = Frame(SCMD_WRITE_TWO, static_cast<int>(high), static_cast<int>(low), 0, 0);
  const std::string reply = TRASMETTI(frame, 0.5, 10);
  // Only the echo decides: seven matching bytes give 0 even when fewer than three more arrived
  // before the time-out.
  return reply.size() >= 7 && reply.compare(0, 7, frame) == 0 ? 0 : 1;
}

// The reply is dropped, so the 0 does not tell whether the device answered.
int16_t Form1::BOOT_MODE(double&) {
  TRASMETTI(Frame(SCMD_BOOT_MODE, 0, 0, 0, 0), 0.1, 10);
  return 0;
}

// A failed exchange returns an empty text, whichever answer the user gives.
QString Form1::TEMPERATURA(int16_t&) {
  const bool wasBusy = m_busy;
  m_busy = true;
  setCursor(Qt::WaitCursor);
  const std::string frame = Frame(SCMD_STATUS, 0, 0, 0, 0);
  const std::string reply = TRASMETTI(frame, 0.5, 13);
  QString result;
  if (!ReplyGood(reply, frame, 13)) {
    if (!AskRetry()) SPEGNI_COMM();
  } else {
    const int high = Byte(reply, 10);
    const int low = Byte(reply, 11);
    const bool negative = high >= 128;
    // Two's complement in tenths: bytes 255 and 156 make 65436, so the magnitude is 100 and the
    // text reads minus 10.0°.
    const int magnitude = negative ? 65536 - (high * 256 + low) : high * 256 + low;
    result = (negative ? QStringLiteral("-") : QString()) +
             plat::FormatPattern::Format(magnitude / 10.0, QStringLiteral("##0.0°"), m_locale);
  }
  unsetCursor();
  m_busy = wasBusy;
  return result;
}
