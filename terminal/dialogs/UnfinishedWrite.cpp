#include "UnfinishedWrite.h"

#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

#include "CDeviceLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "protocol/CommandCodes.h"
#include "protocol/ReplyFrame.h"

namespace {

// The finish's own window: the link's posts, and the replies the dialog had waiting, in a queue
// the closing thread waits on.
class ReplyQueue : public plat::MessageTarget {
 public:
  struct Reply {
    uintptr_t code;
    int word;  // the word an acknowledgement answers, -1 for anything else
  };

  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) override {
    auto* block = reinterpret_cast<unsigned char*>(lParam);
    Reply reply{msg == WM_LINK_REPLY ? wParam : 0, -1};
    if (block != nullptr && reply.code == CMD_EE_WRITE)
      reply.word = static_cast<int>(ReplyFrame::FromBytes(block).Header()) - CMD_EE_WRITE;
    if (drop)
      drop(lParam);
    else
      std::free(block);
    {
      const std::lock_guard lock(m_mutex);
      m_replies.push_back(reply);
    }
    m_arrived.notify_one();
    return true;
  }

  // The next reply, or nothing once `deadline` has passed.
  bool Next(Reply& reply, std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_replies.empty(); })) return false;
    reply = m_replies.front();
    m_replies.pop_front();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::deque<Reply> m_replies;
};

}  // namespace

std::vector<uint8_t> UnfinishedWrite::Finish(
    const std::function<void(plat::MessageTarget&)>& handOverWaiting) const {
  std::vector<uint8_t> left;
  for (const Word& w : toGo) left.push_back(w.word);
  if (cut || addresses || toGo.empty()) return left;

  auto queue = std::make_shared<ReplyQueue>();
  g_deviceLink.SetReplyWindow(queue);
  handOverWaiting(*queue);

  // One exchange's time-out: the link posts its failure by then; a little more for the post.
  const auto exchange = std::chrono::milliseconds(
      static_cast<long long>(g_deviceLink.SendsPerCommand()) * static_cast<long long>(g_deviceLink.SendTimeout()) +
      1000);
  size_t acknowledged = 0;
  size_t sent = queued;
  while (acknowledged < toGo.size()) {
    if (sent == acknowledged) {
      // The link is idle here: everything sent before has been answered.
      const Word& w = toGo[sent];
      g_deviceLink.SendCommand(CMD_EE_WRITE, queue, w.coded, w.word);
      ++sent;
    }
    ReplyQueue::Reply reply{};
    if (!queue->Next(reply, std::chrono::steady_clock::now() + exchange)) break;
    if (reply.code == LINK_REPLY_FAILED) break;
    if (reply.code == CMD_EE_WRITE && reply.word == toGo[acknowledged].word) ++acknowledged;
  }
  // Whatever is still queued goes no further: the batch stops at its first failed exchange.
  if (acknowledged < toGo.size()) g_deviceLink.CancelPending();
  left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(acknowledged));
  return left;
}

QString UnfinishedWrite::Numbers(const std::vector<uint8_t>& words) const {
  QStringList numbers;
  for (const uint8_t w : words) numbers << QString::number(w);
  return QStringLiteral("%1 %2").arg(addresses ? QStringLiteral("addresses") : QStringLiteral("words"),
                                     numbers.join(QStringLiteral(", ")));
}
