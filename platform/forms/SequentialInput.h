#pragma once
// The forms toolkit's sequential input of a text file by items. Leading blanks and tabs are
// skipped; an item ends at a comma or at the end of its line (blanks before it are dropped); an
// item that begins with a double quote runs to the next double quote and is taken without the
// quotes, the rest of its field up to the comma or line end being skipped. CRLF and LF lines.
#include <string>

namespace plat {

class SequentialInput {
 public:
  // Reads the whole file; false when it cannot be opened.
  bool Open(const std::string& path);
  void SetContent(std::string content);
  // The next item; false at the end of the file (item emptied).
  bool ReadItem(std::string& item);
  bool AtEnd() const { return m_pos >= m_data.size(); }

 private:
  std::string m_data;
  size_t m_pos = 0;
};

}  // namespace plat
