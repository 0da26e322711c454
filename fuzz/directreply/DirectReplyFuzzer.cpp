// The direct link's reply handling (CDirectLink::Send and Receive, and the reply list its owner
// decodes) against a line this target plays: a pseudo-terminal whose master end writes what the
// input says the device answers (echoes, replies, noise, too few bytes or far too many), with line
// errors now and then through the serial layer's fault hooks, and the link closed and opened again
// now and then. After every exchange it checks:
//   - the reply list holds the bytes the line brought, in order, from the first: nothing lost,
//     doubled or invented;
//   - Receive reports a complete reply exactly when the list holds the expected length;
//   - the list gives up its bytes one by one from the front, and 0 once it is empty;
//   - what the link sent is one whole frame, and only after a Send that said so.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "CDirectLink.h"
#include "FuzzComPort.h"
#include "FuzzInput.h"
#include "protocol/SCommands.h"
#include "serial/CommTypes.h"
#include "serial/SerialFaults.h"

namespace {

constexpr int kCom = 8;
constexpr uint32_t kBaud = 19200;
constexpr size_t kFrameSize = 7;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

// Line errors on the line's reads and event waits: the input names the read that meets one.
class LineErrors : public plat::SerialFaults {
 public:
  void Arm(int readsBefore, uint32_t errors) {
    m_errors.store(errors);
    m_countdown.store(readsBefore);
  }
  uint32_t OnRead(int com, uint32_t& lineErrors) override {
    if (com == kCom && m_countdown.fetch_sub(1) == 0) lineErrors |= m_errors.load();
    return 0;
  }

 private:
  std::atomic<int> m_countdown{-1};
  std::atomic<uint32_t> m_errors{0};
};

struct Line {
  FuzzComPort port{kCom};
  CDirectLink link;
  LineErrors errors;
};

Line* OpenLine() {
  static Line line;
  if (!line.port.IsReady()) return nullptr;
  line.link.SetPortName(line.port.Name());
  if (!line.link.Open(kBaud)) return nullptr;
  plat::SetSerialFaults(&line.errors);
  std::atexit([] {
    plat::SetSerialFaults(nullptr);
    line.link.Close();
  });
  return &line;
}

// Reads what is left of `count` bytes the device wrote and the link did not take, so that none of
// it reaches the next exchange; false when more come, or when they do not all come within a few
// seconds. They are read from the port itself: the link's receive waits only for news, and bytes
// that arrived during its last wait are news no more.
bool DrainLine(CComPort& port, size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  uint8_t buffer[256];
  while (count > 0 && std::chrono::steady_clock::now() < deadline) {
    uint32_t got = 0;
    port.ReadBytes(buffer, sizeof buffer, &got, nullptr, CComPort::kInfinite);
    if (got > count) return false;
    count -= got;
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  uint32_t more = 0;
  port.ReadBytes(buffer, 1, &more, nullptr, CComPort::kInfinite);
  return count == 0 && more == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Line* const line = OpenLine();
  Check(line != nullptr);
  CDirectLink& link = line->link;
  plat::PseudoTerminal& pty = line->port.Pty();
  FuzzInput in(data, size);

  const uint8_t how = in.Byte();
  if (how >= 0xF0) {
    // Closed, a receive fails at once with nothing in its list; then the link opens again.
    link.Close();
    Check(link.Receive(1, 1) == CDirectLink::kReceiveError && link.GetReceiveCount() == 0);
    Check(link.Open(kBaud));
  }

  static const uint8_t kCommands[] = {SCMD_STATUS, SCMD_READ, SCMD_WRITE, SCMD_WRITE_TWO};
  const uint8_t command = kCommands[how % 4];
  const uint16_t address = in.Word();
  const uint8_t value = in.Byte();
  const bool sent = link.Send(command, address, value);
  uint8_t frame[kFrameSize + 1];
  if (sent) {
    Check(pty.Read(frame, kFrameSize, 5000) == kFrameSize);
    Check(frame[0] == 'S' && frame[1] == command);
  }

  // The device's answer, written before the link listens; a line error on one of its reads or
  // event waits, when the input asks for one.
  const std::vector<uint8_t> answer = in.Take(in.Word() % 1024);
  if (!answer.empty()) Check(pty.Write(answer.data(), answer.size()));
  const uint8_t fault = in.Byte();
  if (fault >= 0xE0) line->errors.Arm(fault % 4, plat::CE_FRAME | plat::CE_OVERRUN);
  const uint32_t timeoutMs = 1 + in.Byte() % 8;
  const int budget = 1 + in.Byte() % 6;
  const int result = link.Receive(timeoutMs, budget);
  line->errors.Arm(-1, 0);

  const std::deque<uint8_t>& list = link.GetReceiveList();
  Check(list.size() <= answer.size());
  for (size_t i = 0; i < list.size(); ++i) Check(list[i] == answer[i]);
  const size_t expected = link.GetExpectedLength();
  Check((result == CDirectLink::kReceiveComplete) == (list.size() >= expected));
  if (sent) Check(expected >= 12 && expected <= 14);

  // The owner takes the reply from the front, byte by byte.
  const size_t taken = list.size();
  for (size_t i = 0; i < taken; ++i) Check(link.RemoveHead() == answer[i]);
  Check(link.GetReceiveCount() == 0 && link.RemoveHead() == 0);

  Check(DrainLine(link.GetPort(), answer.size() - taken));
  // Nothing but the frame went out.
  Check(pty.Read(frame, 1, 0) == 0);
  return 0;
}
