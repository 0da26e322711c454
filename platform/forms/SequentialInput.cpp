/*
 * Walks one cursor, m_pos, through a text held whole in memory. Open and SetContent replace the
 * text and rewind; each ReadItem call takes one field and the separator behind it, so the next
 * call starts on the following field. Commas and line ends separate alike, and the caller is not
 * told which one ended an item.
 */
#include "forms/SequentialInput.h"

#include "fs/FileSystem.h"

namespace plat {

bool SequentialInput::Open(const std::string& path) {
  // ReadWholeFile empties m_data before reading, so after a failed open AtEnd is true.
  m_pos = 0;
  return ReadWholeFile(path, m_data);
}

void SequentialInput::SetContent(std::string content) {
  m_data = std::move(content);
  m_pos = 0;
}

bool SequentialInput::ReadItem(std::string& item) {
  item.clear();
  if (AtEnd()) return false;
  auto isLineEnd = [&](size_t p) { return m_data[p] == '\n' || m_data[p] == '\r'; };
  auto skipSeparator = [&]() {
    if (m_pos >= m_data.size()) return;
    if (m_data[m_pos] == ',') {
      ++m_pos;
    } else if (m_data[m_pos] == '\r') {
      ++m_pos;
      // CRLF counts as one separator; a leftover LF would read as an extra empty item.
      if (m_pos < m_data.size() && m_data[m_pos] == '\n') ++m_pos;
    } else if (m_data[m_pos] == '\n') {
      ++m_pos;
    }
  };
  while (m_pos < m_data.size() && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t')) ++m_pos;
  if (m_pos < m_data.size() && m_data[m_pos] == '"') {
    ++m_pos;
    const size_t close = m_data.find('"', m_pos);
    // An unclosed quote takes everything up to the end of the text, line ends included.
    const size_t end = close == std::string::npos ? m_data.size() : close;
    item = m_data.substr(m_pos, end - m_pos);
    m_pos = close == std::string::npos ? m_data.size() : close + 1;
    while (m_pos < m_data.size() && m_data[m_pos] != ',' && !isLineEnd(m_pos)) ++m_pos;
    skipSeparator();
    return true;
  }
  const size_t start = m_pos;
  while (m_pos < m_data.size() && m_data[m_pos] != ',' && !isLineEnd(m_pos)) ++m_pos;
  item = m_data.substr(start, m_pos - start);
  while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
  skipSeparator();
  return true;
}

}  // namespace plat
