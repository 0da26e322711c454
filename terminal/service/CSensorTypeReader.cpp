/*
 * Turns the link's asynchronous reply into a plain return value. Read sends one read command with
 * a shared Target as receiver and runs a local event loop; Target stores the value under its mutex
 * and ends the loop. A failed send, a failure reply and a time-out all come out as kNoAnswer.
 */
#include "CSensorTypeReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <mutex>

#include "CalibrationSupport.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "sync/MessageTarget.h"

// Receives the one reply on the link's thread and wakes the waiting loop.
class CSensorTypeReader::Target : public plat::MessageTarget {
 public:
  explicit Target(QEventLoop* loop) : m_loop(loop) {}

  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam, Dropper drop) override {
    std::lock_guard lock(m_mutex);
    // Another message, or a second reply, is released through its own dropper and leaves the
    // stored value alone.
    if (msg != WM_LINK_REPLY || m_done) {
      if (drop) drop(lParam);
      return m_loop != nullptr;
    }
    m_done = true;
    if (wParam != LINK_REPLY_FAILED && lParam != 0) {
      const ReplyFrame frame = ReplyFrame::FromBytes(reinterpret_cast<const uint8_t*>(lParam));
      m_value = frame.Raw();
    }
    if (lParam != 0) std::free(reinterpret_cast<void*>(lParam));
    // Queued, so quit runs on the loop's own thread, and a reply landing just before exec still
    // ends the loop once it runs.
    if (m_loop) QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    return true;
  }

  // From the waiting thread, before the loop goes.
  void Forget() {
    // The lock keeps Post from using the loop pointer while Read is about to destroy the loop.
    std::lock_guard lock(m_mutex);
    m_loop = nullptr;
  }
  bool Done() {
    std::lock_guard lock(m_mutex);
    return m_done;
  }
  int Value() {
    std::lock_guard lock(m_mutex);
    return m_value;
  }

 private:
  std::mutex m_mutex;
  QEventLoop* m_loop;
  bool m_done = false;
  int m_value = kNoAnswer;
};

int CSensorTypeReader::Read() {
  QEventLoop loop;
  auto target = std::make_shared<Target>(&loop);
  calib::EnsureLink();
  g_serialLink.InsON();
  const bool sent = g_deviceLink.SendCommand(CMD_EE_READ, target, EE_SENSOR_TYPE, 0);
  g_serialLink.InsOFF();
  if (sent && !target->Done()) {
    // The link gives up after its sends; the guard only keeps a lost reply from hanging the frame.
    const unsigned long limit = g_deviceLink.SendsPerCommand() * g_deviceLink.SendTimeout() + 2000;
    // In milliseconds: 3 sends of 500 would give 3500.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(static_cast<int>(limit));
    if (!target->Done()) loop.exec();
  }
  target->Forget();
  g_deviceLink.CancelPending();
  return target->Done() ? target->Value() : kNoAnswer;
}
