/*
 * Passes incoming bytes to a wrapped device and records the echo and time of each answer that
 * comes back, so a request the wrapped device does not answer leaves no record. Tests arm a hook
 * or a silence ahead of time; Feed consumes these under the mutex, then runs the hook, resets the
 * wrapped device if asked, and feeds it what was heard. The lookups take the same mutex, so tests
 * can query while the device's thread is feeding.
 */
#include "RecordingDevice.h"

#include <algorithm>
#include <utility>

void RecordingDevice::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  size_t heard = size;
  bool reset = false;
  std::function<void()> hook;
  {
    std::lock_guard lock(m_mutex);
    reset = std::exchange(m_resetInner, false);
    // A frame starts with its code byte, the only byte with bit 7; a memory write's is past 0xC0.
    for (size_t i = 0; i < size && m_hookAt >= 0; ++i)
      if (data[i] > (m_hookOnAnyRequest ? 0x7F : 0xC0) && m_hookAt-- == 0) hook = std::move(m_hook);
    if (m_silenceAtNext && size > 0) {
      m_silenceAtNext = false;
      m_silent = true;
      hook = std::move(m_atSilence);
    }
    if (m_silent) heard = 0;
    // A memory write starts with its command byte (0xC1 + word); no other byte of a frame is
    // that high.
    for (size_t i = 0; i < heard && m_silenceAt >= 0; ++i) {
      if (data[i] <= 0xC0) continue;
      if (m_silenceAt-- == 0) {
        m_silent = true;
        // Bytes ahead of the silenced write are still passed on: a silence at index 5 feeds bytes
        // 0 to 4.
        heard = i;
      }
    }
  }
  // Runs with the mutex released, because it is not recursive and a hook that calls Speak() or
  // Count() would otherwise deadlock.
  if (hook) hook();
  if (reset) m_inner->ResetInput();
  const size_t before = answers.size();
  if (heard > 0) m_inner->Feed(data, heard, answers);
  std::lock_guard lock(m_mutex);
  // Starting at `before` leaves out answers the caller's vector already held.
  for (size_t i = before; i < answers.size(); ++i) {
    m_frames.push_back(answers[i].echo);
    m_times.push_back(Clock::now());
  }
}

size_t RecordingDevice::Count() const {
  std::lock_guard lock(m_mutex);
  return m_frames.size();
}

RecordingDevice::Frame RecordingDevice::FrameAt(size_t i) const {
  std::lock_guard lock(m_mutex);
  return i < m_frames.size() ? m_frames[i] : Frame{};
}

RecordingDevice::Clock::time_point RecordingDevice::TimeAt(size_t i) const {
  std::lock_guard lock(m_mutex);
  return i < m_times.size() ? m_times[i] : Clock::time_point{};
}

long RecordingDevice::Find(const Frame& prefix, size_t from) const {
  std::lock_guard lock(m_mutex);
  for (size_t i = from; i < m_frames.size(); ++i) {
    const Frame& f = m_frames[i];
    if (f.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), f.begin())) return long(i);
  }
  return -1;
}

void RecordingDevice::SilenceFromWrite(int n) {
  std::lock_guard lock(m_mutex);
  m_silenceAt = n;
}

void RecordingDevice::SilenceAtNextRequest(std::function<void()> then) {
  std::lock_guard lock(m_mutex);
  m_silenceAtNext = true;
  m_atSilence = std::move(then);
}

void RecordingDevice::Speak() {
  std::lock_guard lock(m_mutex);
  m_silenceAt = -1;
  m_silent = false;
  m_resetInner = true;
}

void RecordingDevice::AtWrite(int n, std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_hookOnAnyRequest = false;
  m_hookAt = n;
  m_hook = std::move(hook);
}

void RecordingDevice::AtRequest(int n, std::function<void()> hook) {
  std::lock_guard lock(m_mutex);
  m_hookOnAnyRequest = true;
  m_hookAt = n;
  m_hook = std::move(hook);
}
