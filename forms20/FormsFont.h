#pragma once
// The fonts the dialogs name by face, mapped onto the machine's: "LcdD" is the window layer's
// segment face (digits as on a display, letters as letters), "MS Sans Serif", "Verdana", "Tahoma"
// and "Arial" the machine's sans, "Courier New" its mono, "OCR A Extended" a bold mono. Other
// faces are asked for as they stand.
#include <QFont>
#include <QString>

class FormsFont {
 public:
  // pointSize <= 0 keeps the default size.
  static QFont FromFace(const QString& face, double pointSize = 0);
  // The same face substitution on a whole font (size, weight and style kept).
  static QFont Map(const QFont& font);
};
