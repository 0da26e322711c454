#pragma once
// One running instance per program name and user. The first instance takes a lock file
// ("<name>.lock", flock) and listens on a Unix socket ("<name>.sock") in the per-user run folder:
// $XDG_RUNTIME_DIR/kelvast, else $XDG_CONFIG_HOME/kelvast/run (~/.config/kelvast/run).
// A later start finds the lock taken, connects, asks the first instance to come to the front and
// learns that it is not the first. When the lock is held but its socket does not answer within the
// time-out (a hung or vanished holder), the lock is stale and the new start takes it over.
//
// The first instance's callback runs on a listener thread of this class; a program with a user
// interface posts it on to its UI thread. No Qt here.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace plat {

class SingleInstance {
 public:
  using ActivateCallback = std::function<void()>;

  // Tries to become the first instance of name (letters, digits, '.', '-', '_'; others become
  // '_'). answerTimeoutMs bounds the wait for the first instance's answer.
  SingleInstance(const std::string& name, ActivateCallback onActivate, int answerTimeoutMs = 2000);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True when this is the first instance (it holds the lock and listens).
  bool IsFirst() const { return m_first; }
  // For a later start: true when the first instance confirmed the request to come to the front.
  bool ActivatedOther() const { return m_activatedOther; }
  // False when the run folder or the lock could not be had; the program then runs on as if it
  // were first (IsFirst() true) without a listener.
  bool ok() const { return m_ok; }

  static std::string RunFolder();

 private:
  bool TryLock();
  bool AskFirst();
  bool StartListening();
  void ListenLoop();

  std::string m_lockPath;
  std::string m_sockPath;
  std::string m_guardPath;
  ActivateCallback m_onActivate;
  int m_timeoutMs;
  int m_lockFd = -1;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  bool m_first = false;
  bool m_activatedOther = false;
  bool m_ok = true;
  std::thread m_listener;
};

}  // namespace plat
