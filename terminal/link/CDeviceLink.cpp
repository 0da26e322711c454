#include "CDeviceLink.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CSerial.h"
#include "Ricevuto.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"

std::atomic<CDeviceLink*> g_pDeviceLink{nullptr};

namespace {
constexpr int kReplyLength = 4;

bool IsAccepted(int command) {
  return (command >= CMD_READ_ANY && command <= CMD_READ_ZERO) || command == CMD_EE_READ ||
         command == CMD_EE_WRITE;
}

int FindByte(const char* data, int from, int len, int value) {
  for (int i = from; i < len; ++i)
    if (static_cast<uint8_t>(data[i]) == static_cast<uint8_t>(value)) return i;
  return -1;
}
}  // namespace

CDeviceLink::CDeviceLink(CSerial& serial) : m_serial(serial) {
  m_replyComplete = 0;
  g_pDeviceLink.store(this);
}

CDeviceLink::~CDeviceLink() {
  CDeviceLink* self = this;
  g_pDeviceLink.compare_exchange_strong(self, nullptr);
}

void CDeviceLink::SetSendsPerCommand(unsigned int sends) {
  std::lock_guard lk(m_lock);
  m_sendsPerCommand = sends;
}

unsigned int CDeviceLink::SendsPerCommand() const {
  std::lock_guard lk(m_lock);
  return m_sendsPerCommand;
}

void CDeviceLink::SetSendTimeout(unsigned long ms) {
  std::lock_guard lk(m_lock);
  m_sendTimeout = ms;
}

unsigned long CDeviceLink::SendTimeout() const {
  std::lock_guard lk(m_lock);
  return m_sendTimeout;
}

bool CDeviceLink::SendCommand(int command, const plat::MessageTargetPtr& window, uint16_t value,
                              uint8_t offset) {
  const bool active = m_serial.IsActive();
  // The gate of every device write: a value field with bit 7 in either byte, or a code that the
  // word number would carry past a byte, is refused here, never cut to fit.
  const std::optional<CommandFrame> built = CommandFrame::Make(unsigned(command) + offset, value);
  unsigned int sends;
  unsigned long timeout;
  if (IsAccepted(command) && !built) {
    // Nothing goes out, yet the window still gets the one reply it waits for per command, as a
    // failure: a dialog that queued a batch around this command never waits for ever.
    {
      std::lock_guard lk(m_lock);
      m_replyWindow = window;
    }
    Post(LINK_REPLY_FAILED, nullptr);
    return false;
  }
  const CommandFrame frame = built.value_or(CommandFrame{});
  {
    std::lock_guard lk(m_lock);
    m_replyWindow = window;
    if (!IsAccepted(command)) return false;
    if (!active) {
      // Nothing would ever serve the command: fail the exchange now, once, rather than leave
      // the dialog waiting.
      if (m_closedLinkFailurePosted) return true;
      m_closedLinkFailurePosted = true;
    } else {
      m_closedLinkFailurePosted = false;
      if (command == CMD_EE_READ) {
        m_expectedHeaders.AddTail((value + CMD_EE_WRITE) & 0xFF);
        m_replyCodes.AddTail(frame.bytes[0]);
      } else {
        m_expectedHeaders.AddTail(frame.bytes[0]);
        m_replyCodes.AddTail(command);
      }
      sends = m_sendsPerCommand;
      timeout = m_sendTimeout;
    }
  }
  if (!active) {
    Post(LINK_REPLY_FAILED, nullptr);
    return true;
  }
  char bytes[kReplyLength];
  std::memcpy(bytes, frame.bytes.data(), sizeof bytes);
  // No resynchronising here: the start call of each send does it. Setting it after the frame is
  // queued could land after the echo of a send already under way and lose its reply.
  m_serial.InviaMessaggio(bytes, sizeof bytes, timeout, sends, Ricevuto);
  return true;
}

bool CDeviceLink::CancelPending() {
  m_serial.EliminaMessaggiPendenti();
  std::lock_guard lk(m_lock);
  m_expectedHeaders.RemoveAll();
  m_replyCodes.RemoveAll();
  // A reply that completed just before the removal must not be taken for the next command's.
  m_replyComplete = 0;
  m_synchronising = 1;
  m_closedLinkFailurePosted = false;
  return true;
}

void CDeviceLink::SetReplyWindow(const plat::MessageTargetPtr& window) {
  const std::lock_guard post(m_postLock);
  const std::lock_guard lk(m_lock);
  m_replyWindow = window;
}

void CDeviceLink::Post(uintptr_t wParam, unsigned char* block) {
  const std::lock_guard post(m_postLock);
  std::shared_ptr<plat::MessageTarget> target;
  {
    std::lock_guard lk(m_lock);
    target = m_replyWindow.lock();
  }
  if (!target) {
    std::free(block);
    return;
  }
  target->Post(WM_LINK_REPLY, wParam, reinterpret_cast<intptr_t>(block),
               [](intptr_t lParam) { std::free(reinterpret_cast<void*>(lParam)); });
}

int CDeviceLink::Receive(int* state, int len, const char* data) {
  if (*state == STATO_FINE_INVIO) {
    unsigned char* block = nullptr;
    uintptr_t code = LINK_REPLY_FAILED;
    int result = 0;
    {
      std::lock_guard lk(m_lock);
      if (m_replyComplete) {
        m_replyComplete = 0;
        block = static_cast<unsigned char*>(std::malloc(LINK_REPLY_BLOCK_SIZE));
        if (block) std::memcpy(block, m_replyBuffer, LINK_REPLY_BLOCK_SIZE);
        code = static_cast<uint8_t>(m_replyCodes.ValueAt(0));
        m_expectedHeaders.RemoveAt(0);
        m_replyCodes.RemoveAt(0);
        result = 1;
        if (!block) {
          code = LINK_REPLY_FAILED;
          result = 0;
        }
      } else {
        m_expectedHeaders.RemoveAll();
        m_replyCodes.RemoveAll();
      }
      m_synchronising = 1;
    }
    Post(code, block);
    return result;
  }

  if (len == 0 && !data) {
    // A send of the front command starts. Whatever earlier sends brought is void: the bytes
    // collected so far are dropped, and the new send's echo comes first again.
    std::lock_guard lk(m_lock);
    *state = STATO_INIZIO;
    m_replyComplete = 0;
    m_synchronising = 1;
    return 0;
  }
  if (len <= 0 || !data) return 0;
  std::lock_guard lk(m_lock);
  int pos = 0;
  if (*state == STATO_INIZIO) {
    const int frontHeader = m_expectedHeaders.ValueAt(0);
    const int frontCode = m_replyCodes.ValueAt(0);
    if (m_synchronising) {
      // The echo starts with the frame's first byte.
      const int echoFirst = (static_cast<uint8_t>(frontCode) == CMD_EE_WRITE) ? frontHeader : frontCode;
      const int at = FindByte(data, pos, len, echoFirst);
      if (at < 0) return 0;
      pos = at + 1;
      m_synchronising = 0;
    }
    // The rest of the echo is skipped on the way to the reply header.
    const int header = FindByte(data, pos, len, frontHeader);
    if (header < 0) return 0;
    pos = header;
  } else if (*state < 0 || *state >= kReplyLength) {
    return 0;
  }

  const int collected = *state;
  const int needed = kReplyLength - collected;
  const int available = len - pos;
  if (available >= needed) {
    std::memcpy(m_replyBuffer + collected, data + pos, needed);
    *state = STATO_COMPLETO;
    m_replyComplete = 1;
  } else {
    std::memcpy(m_replyBuffer + collected, data + pos, available);
    *state = collected + available;
  }
  return 1;
}
