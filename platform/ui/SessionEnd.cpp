#include "ui/SessionEnd.h"

#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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
  // Handlers run in the reverse order of their registration: this one before the destructors of
  // everything loaded up to now, the toolkit's display support included.
  std::call_once(g_registered, [] { on_exit(AtExit, nullptr); });
  g_armed = true;
}

void SessionEnd::Disarm() { g_armed = false; }

bool SessionEnd::Ended() { return g_ended.load(); }

}  // namespace plat
