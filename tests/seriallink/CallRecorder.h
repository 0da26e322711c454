#pragma once
// The callback the link tests queue their messages with. It records every call; it counts the
// bytes of a reply in the state and stores STATO_COMPLETO once `replyLength` bytes have come
// (never when replyLength is 0).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

struct RecordedCall {
  int stateIn;
  int len;
  bool dataNull;
  std::string bytes;
  std::chrono::steady_clock::time_point at;
};

class CallRecorder {
 public:
  static void Reset(int replyLength);
  static int Callback(int* state, int len, char* data);

  static std::vector<RecordedCall> Calls();
  static std::vector<RecordedCall> Chunks();  // calls that carried received bytes
  static std::vector<RecordedCall> Starts();  // the calls that open a send (count 0)
  static std::vector<RecordedCall> Finals();
  static std::string Received();  // the bytes of every chunk, in order
  static bool WaitFor(size_t finals, size_t receivedBytes, std::chrono::milliseconds timeout);
  static bool WaitForFinals(size_t n, std::chrono::milliseconds timeout) {
    return WaitFor(n, 0, timeout);
  }

 private:
  static std::mutex s_mutex;
  static std::condition_variable s_changed;
  static std::vector<RecordedCall> s_calls;
  static int s_replyLength;
};
