#include "RecordingDevice.h"

#include <algorithm>

void RecordingDevice::Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) {
  const size_t before = answers.size();
  m_inner->Feed(data, size, answers);
  std::lock_guard lock(m_mutex);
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
