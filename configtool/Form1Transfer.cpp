// The transfer of one frame and the byte helpers.
#include "Form1.h"
#include "protocol/SCommands.h"
#include "forms/FormTimer.h"
#include "forms/NumberText.h"
#include "sync/Tick.h"
#include "sync/TimeScale.h"

namespace {

constexpr char kTimeout[] = "Timeout";

uint32_t SecondsToMs(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > 3600) seconds = 3600;
  return static_cast<uint32_t>(seconds * 1000 + 0.5);
}

}  // namespace

std::string Form1::Frame(int command, int p1, int p2, int p3, int p4) {
  std::string f;
  f += 'S';
  for (int v : {command, p1, p2, p3, p4}) {
    if (v < 0 || v > 255) return std::string();  // a byte cannot carry it
    f += static_cast<char>(static_cast<uint8_t>(v));
  }
  f += CeckSUM(f);
  return f;
}

char Form1::CeckSUM(const std::string& x) {
  unsigned sum = 0;
  for (unsigned char c : x) sum += c;
  return static_cast<char>(static_cast<uint8_t>((256 - sum % 256) % 256));
}

std::string Form1::TRASMETTI(const std::string& stra, double maxtimeout, size_t mincar) {
  ShowLamp(1);
  std::string reply;
  m_lastTimedOut = false;
  m_lastReceived = 0;
  const uint32_t limit = plat::TimeScale::Scale(SecondsToMs(maxtimeout));
  bool sent = stra.size() == 7 && MSComm1.PortOpen() && MSComm1.SetInBufferCount(0) == 0 &&
              MSComm1.SetOutBufferCount(0) == 0 && MSComm1.SetOutput(stra) == 0;
  // The frame leaves the port within a few milliseconds at 19200 baud; the bound covers a
  // stuck line.
  if (sent) sent = MSComm1.WaitOutputSent(1000);
  if (sent) {
    const uint32_t start = plat::GetTickCount();
    for (;;) {
      const uint32_t elapsed = plat::TickElapsed(start, plat::GetTickCount());
      if (elapsed > limit) {
        m_lastTimedOut = true;
        break;
      }
      const std::string chunk = MSComm1.Input(limit - elapsed + 1);
      if (chunk.empty()) {
        if (!MSComm1.PortOpen()) break;
        continue;
      }
      reply += chunk;
      ASPETTA(0.05);
      if (reply.size() >= mincar) break;
    }
  }
  m_lastReceived = reply.size();
  if (!sent) m_lastTimedOut = true;
  if (m_lastTimedOut) reply += kTimeout;
  ShowLamp(0);
  return reply;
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
