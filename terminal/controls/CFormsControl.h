#pragma once
// What the Forms label and button wrappers share: caption, colours (OLE colours; the system
// colours COLOR_BTNFACE and COLOR_BTNTEXT as kBtnFace and kBtnText), font, enabled state.
#include <QFont>
#include <QString>

#include "CControlWrapper.h"

class CFormsControl : public CControlWrapper {
 public:
  static constexpr uint32_t kBtnFace = 0x8000000Fu;
  static constexpr uint32_t kBtnText = 0x80000012u;

  QString GetCaption();
  void SetCaption(const QString& caption);
  void SetCaption(const std::string& utf8Caption);
  uint32_t GetBackColor();
  void SetBackColor(uint32_t oleColor);
  uint32_t GetForeColor();
  void SetForeColor(uint32_t oleColor);
  QFont GetFont();
  void SetFont(const QFont& font);  // its family is a face name ("LcdD", "Courier New" ...)
  void SetFontName(const QString& face);
  bool GetEnabled();
  void SetEnabled(bool enabled);

 protected:
  using CControlWrapper::CControlWrapper;
};
