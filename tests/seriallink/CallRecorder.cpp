/*
 * Keeps one log of callback calls in static members, guarded by one mutex. Callback appends and
 * wakes waiters, while the query functions filter copies of the log. Counts run from the last
 * Reset, so a test calls it before queueing messages.
 */
#include "CallRecorder.h"

#include "SerialDefs.h"

std::mutex CallRecorder::s_mutex;
std::condition_variable CallRecorder::s_changed;
std::vector<RecordedCall> CallRecorder::s_calls;
int CallRecorder::s_replyLength = 0;

void CallRecorder::Reset(int replyLength) {
  std::lock_guard lk(s_mutex);
  s_calls.clear();
  s_replyLength = replyLength;
}

int CallRecorder::Callback(int* state, int len, char* data) {
  std::lock_guard lk(s_mutex);
  // The state is copied before the update below, so stateIn holds what the caller passed in.
  RecordedCall call{*state, len, data == nullptr, data ? std::string(data, len) : std::string(),
                    std::chrono::steady_clock::now()};
  s_calls.push_back(call);
  if (*state != STATO_FINE_INVIO && *state >= 0) {
    // With a reply length of 4, "R0" moves the state from 0 to 2, and two more bytes reach 4 and
    // complete it.
    const int collected = *state + len;
    *state = (s_replyLength > 0 && collected >= s_replyLength) ? STATO_COMPLETO : collected;
  }
  s_changed.notify_all();
  return 1;
}

std::vector<RecordedCall> CallRecorder::Calls() {
  std::lock_guard lk(s_mutex);
  return s_calls;
}

std::vector<RecordedCall> CallRecorder::Chunks() {
  std::vector<RecordedCall> out;
  for (const auto& c : Calls())
    if (c.stateIn != STATO_FINE_INVIO && c.len > 0) out.push_back(c);
  return out;
}

std::vector<RecordedCall> CallRecorder::Starts() {
  std::vector<RecordedCall> out;
  for (const auto& c : Calls())
    if (c.stateIn != STATO_FINE_INVIO && c.len == 0) out.push_back(c);
  return out;
}

std::vector<RecordedCall> CallRecorder::Finals() {
  std::vector<RecordedCall> out;
  for (const auto& c : Calls())
    if (c.stateIn == STATO_FINE_INVIO) out.push_back(c);
  return out;
}

std::string CallRecorder::Received() {
  std::string out;
  for (const auto& c : Chunks()) out += c.bytes;
  return out;
}

bool CallRecorder::WaitFor(size_t finals, size_t receivedBytes, std::chrono::milliseconds timeout) {
  std::unique_lock lk(s_mutex);
  // Counts directly in s_calls because the lock is already held: calling Finals() here would lock
  // the non-recursive mutex twice.
  return s_changed.wait_for(lk, timeout, [&] {
    size_t f = 0, b = 0;
    for (const auto& c : s_calls) {
      if (c.stateIn == STATO_FINE_INVIO)
        ++f;
      else
        b += c.bytes.size();
    }
    return f >= finals && b >= receivedBytes;
  });
}
