#include "ui/SessionEnd.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <mutex>

namespace plat {
namespace {

std::mutex g_mutex;
SessionEnd::Closing g_closing;
pthread_t g_thread;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_ended{false};
std::once_flag g_registered;

// The signals that end a session, and the pipe through which their handler reaches the event loop.
constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM};
int g_signalPipe[2] = {-1, -1};
QSocketNotifier* g_signalNotifier = nullptr;

void OnEndSignal(int signalNumber) {
  // Async-signal-safe: one byte into the pipe; the handler was reset to the default by the kernel
  // (SA_RESETHAND), so a second signal of the same kind ends the process at once.
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  const int saved = errno;
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

void SetEndSignalHandlers(bool handle) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = handle ? OnEndSignal : SIG_DFL;
  action.sa_flags = handle ? SA_RESETHAND | SA_RESTART : 0;
  for (const int signalNumber : kEndSignals) sigaction(signalNumber, &action, nullptr);
}

// On the event loop's thread: the end a lost display gets, with the signal's status.
void EndOnSignal() {
  unsigned char byte = 0;
  if (read(g_signalPipe[0], &byte, 1) != 1) return;
  if (!g_armed.load()) return;
  exit(128 + byte);
}

void WatchEndSignals() {
  if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (g_signalNotifier == nullptr && QCoreApplication::instance() != nullptr) {
    g_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(g_signalNotifier, &QSocketNotifier::activated, [] { EndOnSignal(); });
  }
  if (g_signalNotifier != nullptr) SetEndSignalHandlers(true);
}

void AtExit(int status, void*) {
  if (!g_armed.load() || !pthread_equal(pthread_self(), g_thread)) return;
  if (g_ended.exchange(true)) return;
  SessionEnd::Closing closing;
  {
    std::lock_guard lock(g_mutex);
    closing = g_closing;
  }
  if (closing) closing();
  // What the program printed still reaches its output; the static destructors do not run.
  fflush(nullptr);
  _exit(status);
}

}  // namespace

void SessionEnd::Arm(Closing closing) {
  {
    std::lock_guard lock(g_mutex);
    g_closing = std::move(closing);
    g_thread = pthread_self();
  }
  signal(SIGPIPE, SIG_IGN);
  WatchEndSignals();
  // Handlers run in the reverse order of their registration: this one before the destructors of
  // everything loaded up to now, the toolkit's display support included.
  std::call_once(g_registered, [] { on_exit(AtExit, nullptr); });
  g_armed = true;
}

void SessionEnd::Disarm() {
  g_armed = false;
  // A program that is ending by itself ends as it would have without us.
  if (g_signalNotifier != nullptr) SetEndSignalHandlers(false);
}

bool SessionEnd::Ended() { return g_ended.load(); }

}  // namespace plat
