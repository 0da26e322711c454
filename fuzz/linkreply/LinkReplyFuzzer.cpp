// The device link's reply collector (Ricevuto and CDeviceLink::Receive), with this target in the
// serial link's place. A held link keeps up to four commands queued; the input then decides, for
// each in turn, what the line brings and what the link does: start calls of sends, chunks of any
// length and content (echoes, replies, noise, cut anywhere), the message's final call, and now and
// then the removal of everything queued. After every step it checks what the reply window got:
//   - a command the link refused has its failure at once;
//   - every final call brings exactly one reply, and a removed command none;
//   - a reply that is not a failure carries the code of its command and begins with the header of
//     that command's reply (both read as 0 behind a failure, which empties the link's queues), and
//     its four bytes came in a row on the line since the last start of a send.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "FuzzComPort.h"
#include "FuzzInput.h"
#include "LinkGlobals.h"
#include "Ricevuto.h"
#include "SerialDefs.h"
#include "protocol/CommandCodes.h"

namespace {

constexpr int kCom = 9;

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

struct Reply {
  uintptr_t code;
  bool hasBlock;
  std::array<uint8_t, 4> bytes;
};

// The reply window: keeps what was posted, and frees each block on arrival as a window does.
class Window : public plat::MessageTarget {
 public:
  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper) override {
    Check(msg == WM_LINK_REPLY);
    Reply reply{wParam, lParam != 0, {}};
    if (lParam) {
      std::memcpy(reply.bytes.data(), reinterpret_cast<const void*>(lParam), reply.bytes.size());
      std::free(reinterpret_cast<void*>(lParam));
    }
    std::lock_guard lock(m_mutex);
    m_replies.push_back(reply);
    return true;
  }
  std::vector<Reply> Take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_replies, {});
  }

 private:
  std::mutex m_mutex;
  std::vector<Reply> m_replies;
};

// A command queued in the link, as its reply must look.
struct Queued {
  uintptr_t code;
  uint8_t header;
  unsigned sends = 0;
  std::vector<uint8_t> sinceStart;  // the line's bytes since the last start of a send
};

// The link on its pseudo-terminal, held for the life of the process: nothing is sent and no chunk
// is delivered but by this target.
bool HoldLink() {
  static FuzzComPort port(kCom);
  if (!port.IsReady()) return false;
  if (g_serialLink.AttivaComunicazione(static_cast<unsigned>(kCom), 9600ul, 0, static_cast<unsigned char>(8),
                                       MODO_MESSAGGI, nullptr) != SER_OK)
    return false;
  g_serialLink.InsON();
  std::atexit([] {
    g_deviceLink.CancelPending();
    g_serialLink.InsOFF();
    g_serialLink.DisattivaComunicazione();
  });
  return true;
}

// Queues a command the input picks; false when the link refused it (its failure is then posted).
bool Queue(FuzzInput& in, const std::shared_ptr<Window>& window, std::deque<Queued>& queued) {
  static const uint8_t kCommands[] = {CMD_READ_ANY, CMD_READ_CH1,  CMD_READ_CH2, CMD_READ_STATUS,
                                      CMD_IDENTIFY, CMD_READ_ZERO, CMD_EE_READ,  CMD_EE_WRITE};
  const uint8_t pick = in.Byte();
  const uint8_t command = kCommands[pick % sizeof kCommands];
  // Mostly values a frame can carry; now and then any value, which the link must refuse.
  const uint16_t value = static_cast<uint16_t>(in.Word() & (pick & 0x80 ? 0xFFFF : 0x7F7F));
  const uint8_t offset = command == CMD_EE_WRITE ? in.Byte() % 0x48 : 0;
  if (!g_deviceLink.SendCommand(command, window, value, offset)) return false;
  Queued q;
  if (command == CMD_EE_READ) {
    q.code = CMD_EE_READ;
    q.header = static_cast<uint8_t>(value + CMD_EE_WRITE);  // the reply has the write frame's code
  } else if (command == CMD_EE_WRITE) {
    q.code = CMD_EE_WRITE;
    q.header = static_cast<uint8_t>(CMD_EE_WRITE + offset);
  } else {
    q.code = command;
    q.header = command;
  }
  queued.push_back(std::move(q));
  return true;
}

// A send of the front command starts: what earlier sends brought is void.
void StartSend(int& state, Queued& front, const std::shared_ptr<Window>& window) {
  state = STATO_INIZIO;
  Ricevuto(&state, 0, nullptr);
  Check(state == STATO_INIZIO);
  front.sinceStart.clear();
  ++front.sends;
  Check(window->Take().empty());
}

// The link's final call for the front command, and the one reply it must bring.
void EndFront(const std::shared_ptr<Window>& window, std::deque<Queued>& queued) {
  int state = STATO_FINE_INVIO;
  Ricevuto(&state, 0, nullptr);
  const std::vector<Reply> got = window->Take();
  Check(got.size() == 1);
  const Queued& front = queued.front();
  const Reply& reply = got[0];
  if (reply.code == LINK_REPLY_FAILED) {
    Check(!reply.hasBlock);
    // The failure empties the link's queues: the commands behind it find no header to look for.
    for (Queued& q : queued) q.code = q.header = 0;
  } else {
    Check(reply.hasBlock && reply.code == front.code && reply.bytes[0] == front.header);
    Check(std::search(front.sinceStart.begin(), front.sinceStart.end(), reply.bytes.begin(), reply.bytes.end()) !=
          front.sinceStart.end());
  }
  queued.pop_front();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool held = HoldLink();
  Check(held);
  FuzzInput in(data, size);
  const auto window = std::make_shared<Window>();
  std::deque<Queued> queued;

  size_t refused = 0;
  for (int n = 1 + in.Byte() % 4; n > 0; --n)
    if (!Queue(in, window, queued)) ++refused;
  const std::vector<Reply> failures = window->Take();
  Check(failures.size() == refused);
  for (const Reply& r : failures) Check(r.code == LINK_REPLY_FAILED && !r.hasBlock);

  // The reply state the link keeps for the message under way: every message starts from the
  // beginning, and a complete reply sets it back.
  int state = STATO_INIZIO;
  const unsigned sendsPerCommand = g_deviceLink.SendsPerCommand();
  while (!queued.empty()) {
    Queued& front = queued.front();
    const uint8_t op = in.Empty() ? 0xFF : in.Byte();
    if (op < 0x30 && front.sends < sendsPerCommand) {
      StartSend(state, front, window);
    } else if (op < 0xE0) {
      // A chunk: short ones mostly, now and then one of up to 256 bytes.
      const size_t length = op < 0xC0 ? 1 + op % 12 : 1 + size_t(in.Byte());
      const std::vector<uint8_t> chunk = in.Take(length);
      if (chunk.empty()) continue;
      front.sinceStart.insert(front.sinceStart.end(), chunk.begin(), chunk.end());
      std::vector<char> copy(chunk.begin(), chunk.end());
      Ricevuto(&state, static_cast<int>(copy.size()), copy.data());
      Check(state == STATO_COMPLETO || (state >= 0 && state < 4));
      Check(window->Take().empty());
      if (state != STATO_COMPLETO) continue;
      // The reader sets the state back. A reply before any send is stray bytes, which the coming
      // send's start call voids; after a send it answers the message, which the link then ends.
      state = STATO_INIZIO;
      if (front.sends > 0)
        EndFront(window, queued);
      else
        StartSend(state, front, window);
    } else if (op < 0xF0) {
      // Everything queued is removed: no final call and no reply for any of it.
      g_deviceLink.CancelPending();
      Check(window->Take().empty());
      queued.clear();
    } else {
      EndFront(window, queued);
      state = STATO_INIZIO;
    }
  }
  // The next input starts on an empty link, as a dialog does after its exchange.
  g_deviceLink.CancelPending();
  Check(window->Take().empty());
  return 0;
}
