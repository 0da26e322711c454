#pragma once
// The forms toolkit's timer: an interval, an on/off switch and a handler. A tick that falls due
// while the handler still runs (for instance inside a message box the handler shows) is dropped,
// never queued and never run inside the running one.
#include <QObject>
#include <QTimer>
#include <functional>

namespace plat {

class FormTimer : public QObject {
  Q_OBJECT
 public:
  explicit FormTimer(QObject* parent = nullptr);

  void SetHandler(std::function<void()> handler) { m_handler = std::move(handler); }
  // The interval in milliseconds; changing it restarts a running timer.
  void SetInterval(int ms);
  int Interval() const { return m_timer.interval(); }
  void SetEnabled(bool on);
  bool Enabled() const { return m_timer.isActive(); }
  bool Running() const { return m_running; }

  // Runs the handler now as a tick would (tests, and code that calls a tick directly).
  void Tick();

 private:
  QTimer m_timer;
  std::function<void()> m_handler;
  bool m_running = false;
};

}  // namespace plat
