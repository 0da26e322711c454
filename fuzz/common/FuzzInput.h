#pragma once
// A fuzz input read from the front, one decision at a time; a used-up input reads as zeros, so
// every input, however short, plays out to its end.
#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  bool Empty() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  uint16_t Word() {
    const uint16_t high = Byte();
    return static_cast<uint16_t>(high << 8 | Byte());
  }
  // The next `count` bytes, fewer when the input ends first.
  std::vector<uint8_t> Take(size_t count) {
    if (count > m_size - m_pos) count = m_size - m_pos;
    std::vector<uint8_t> bytes(m_data + m_pos, m_data + m_pos + count);
    m_pos += count;
    return bytes;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};
