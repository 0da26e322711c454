// The transfer of one frame and the byte helpers.
#include "Form1.h"
#include "protocol/SCommands.h"
#include "protocol/SFrame.h"
#include "forms/FormTimer.h"
#include "forms/NumberText.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"

namespace {

constexpr char kTimeout[] = "Timeout";

// Waits and time-outs are capped at an hour: no transfer or pause holds the form longer.
uint32_t SecondsToMs(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > 3600) seconds = 3600;
  return static_cast<uint32_t>(seconds * 1000 + 0.5);
}

}  // namespace

std::string Form1::Frame(int command, int p1, int p2, int p3, int p4) {
  const std::optional<SFrame> frame = SFrame::Make(command, p1, p2, p3, p4);
  if (!frame) return std::string();
  return std::string(frame->bytes.begin(), frame->bytes.end());
}

char Form1::CeckSUM(const std::string& x) {
  // The check byte of the frame's first six bytes; a shorter text counts as followed by zeros.
  uint8_t six[6] = {};
  for (size_t i = 0; i < x.size() && i < 6; ++i) six[i] = static_cast<uint8_t>(x[i]);
  return static_cast<char>(SFrame::Checksum(six));
}

Form1::TransferResult Form1::Transfer(plat::CommControl& port, int lampElement,
                                      const std::string& stra, double maxtimeout, size_t mincar) {
  ShowLamp(lampElement);
  TransferResult result;
  const uint32_t limit = plat::TimeScale::Scale(SecondsToMs(maxtimeout));
  bool sent = !stra.empty() && port.PortOpen() && port.SetInBufferCount(0) == 0 &&
              port.SetOutBufferCount(0) == 0 && port.SetOutput(stra) == 0;
  // The bytes leave the port within a few milliseconds; the bound covers a stuck line.
  if (sent) sent = port.WaitOutputSent(1000);
  if (sent) {
    const uint32_t start = plat::GetTickCount();
    while (result.reply.size() < mincar) {
      const uint32_t elapsed = plat::TickElapsed(start, plat::GetTickCount());
      if (elapsed > limit) break;
      const std::string chunk = port.Input(limit - elapsed + 1);
      if (chunk.empty()) {
        if (!port.PortOpen()) break;  // closed under the transfer: nothing more can come
        continue;
      }
      result.reply += chunk;
      ASPETTA(0.05);
    }
  }
  result.received = result.reply.size();
  // Anything short of mincar is a failed exchange, whether the time ran out or the port closed.
  result.timedOut = !sent || result.received < mincar;
  if (result.timedOut) result.reply += kTimeout;
  ShowLamp(0);
  return result;
}

std::string Form1::TRASMETTI(const std::string& stra, double maxtimeout, size_t mincar) {
  // Only a whole frame goes to the device.
  const TransferResult result =
      Transfer(MSComm1, 1, stra.size() == 7 ? stra : std::string(), maxtimeout, mincar);
  m_lastTimedOut = result.timedOut;
  m_lastReceived = result.received;
  // After an exchange that failed, nothing says the device on the line is the one read, or that
  // it still holds what was read.
  if (result.timedOut || result.reply.compare(0, 7, stra) != 0) m_parametersRead = false;
  return result.reply;
}

bool Form1::ReplyGood(const std::string& reply, const std::string& frame, size_t mincar) const {
  if (reply.compare(0, 7, frame, 0, 7) != 0 || reply.size() < 7) return false;
  if (reply.substr(7) == kTimeout) return false;
  // A reply the time-out cut short would hand the letters of "Timeout" on as data.
  if (m_lastTimedOut && m_lastReceived < mincar) return false;
  return true;
}

int Form1::Byte(const std::string& reply, size_t position) {
  if (position == 0 || position > reply.size()) return 0;
  return static_cast<uint8_t>(reply[position - 1]);
}

int16_t Form1::MONO_LEGGI(int indirizzoL) {
  const std::string frame = Frame(SCMD_READ, 0, indirizzoL, 1, 0);
  if (frame.empty()) return -1;  // no such address: nothing is sent
  const std::string reply = TRASMETTI(frame, 0.5, 10);
  if (!ReplyGood(reply, frame, 10)) return -1;
  return static_cast<int16_t>(Byte(reply, 10));
}

int16_t Form1::MONO_SCRIVI(int indirizzoL, int16_t& dato) {
  const int magnitude = dato < 0 ? -static_cast<int>(dato) : dato;
  if (magnitude >= 256) {
    if (magnitude <= 32767) dato = static_cast<int16_t>(magnitude);
    return 2;
  }
  const std::string frame = Frame(SCMD_WRITE, 0, indirizzoL, magnitude, 0);
  if (frame.empty()) return 2;  // no such address: nothing is sent
  dato = static_cast<int16_t>(magnitude);
  const std::string reply = TRASMETTI(frame, 0.5, 10);
  return reply.compare(0, 7, frame) == 0 && reply.size() >= 7 ? 0 : 1;
}

int32_t Form1::DECI(QString& x) {
  x = x.toUpper();
  int64_t sum = 0;
  int64_t weight = 1;
  for (qsizetype i = x.size() - 1; i >= 0; --i) {
    const int code = x[i].unicode();
    const int digit = code < 58 ? (code >= 48 ? code - 48 : 0) : code - 55;
    sum += digit * weight;
    if (weight > (int64_t{1} << 40)) break;  // more digits than a 32-bit result can hold
    weight *= 16;
  }
  return static_cast<int32_t>(sum);
}

QString Form1::FEX(int nd) {
  QString h = plat::NumberText::Hex(nd);
  if (h.size() == 1) h.prepend(u'0');
  return h;
}

QString Form1::FEX4(double nd) {
  const QString h = QStringLiteral("0000") + plat::NumberText::Hex(plat::NumberText::RoundHalfEven(nd));
  return h.right(4);
}

QString Form1::PUNTO(const QString& xx) {
  QString out = xx;
  out.replace(u',', u'.');
  return out;
}

void Form1::ASPETTA(double secondi) {
  const uint32_t ms = SecondsToMs(secondi);
  if (ms > 0) plat::SleepScaledMs(ms);
}

void Form1::SPEGNI_COMM() { Timer1->SetEnabled(false); }
