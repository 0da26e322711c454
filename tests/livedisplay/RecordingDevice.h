#pragma once
// A simulated device that keeps every request frame it is given, with its arrival time, so tests
// can see what the program asked and when.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "simulator/SimDevice.h"

class RecordingDevice : public sim::SimDevice {
 public:
  using Clock = std::chrono::steady_clock;
  using Frame = std::vector<uint8_t>;

  explicit RecordingDevice(std::shared_ptr<sim::SimDevice> inner) : m_inner(std::move(inner)) {}

  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override;
  void ResetInput() override { m_inner->ResetInput(); }
  uint32_t Baud() const override { return m_inner->Baud(); }

  size_t Count() const;
  Frame FrameAt(size_t i) const;
  Clock::time_point TimeAt(size_t i) const;
  // Index of the first frame at or after `from` that starts with `prefix`, or -1.
  long Find(const Frame& prefix, size_t from = 0) const;

  // A cut line: from the memory write numbered `n` (0 = the next one) on, the device hears
  // nothing and answers nothing, until Speak().
  void SilenceFromWrite(int n);
  // A cut line from the next request on, until Speak(); `then` is called on the device's thread as
  // that request arrives (unheard).
  void SilenceAtNextRequest(std::function<void()> then);
  void Speak();
  // Calls `hook` on the device's thread as the memory write numbered `n` (0 = the next one)
  // arrives, heard or not, before it is answered: what a peer does as it takes that write.
  void AtWrite(int n, std::function<void()> hook);
  // The same as request numbered `n` arrives, whatever it asks.
  void AtRequest(int n, std::function<void()> hook);

 private:
  std::shared_ptr<sim::SimDevice> m_inner;
  mutable std::mutex m_mutex;
  std::vector<Frame> m_frames;
  std::vector<Clock::time_point> m_times;
  int m_hookAt = -1;  // writes (or requests) still to pass before the hook; -1: none
  bool m_hookOnAnyRequest = false;
  std::function<void()> m_hook;
  std::function<void()> m_atSilence;
  bool m_silenceAtNext = false;
  int m_silenceAt = -1;  // writes still to pass before the line goes silent; -1: never
  bool m_silent = false;
  bool m_resetInner = false;
};
