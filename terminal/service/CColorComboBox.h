#pragma once
// A drop-down list whose dropped list is painted in a text and a background colour of the
// owner's choice, with a one-pixel frame in the text colour round it. The closed box takes its
// colours from the owner dialog (OnCtlColor), like any other control.
#include <QColor>

#include "ui/ComboBox.h"

namespace plat {
class DialogBase;
}

class CColorComboBox : public plat::ComboBox {
 public:
  // The system's window text and window colours until the owner sets its own.
  CColorComboBox();

  // Takes over the dialog's combo box `id`; false when the dialog has none.
  bool SubclassDlgItem(int id, plat::DialogBase* parent);

  void SetTextColor(const QColor& color);
  void SetBkColor(const QColor& color);
  QColor GetTextColor() const { return m_textColor; }
  QColor GetBkColor() const { return m_bkColor; }

 private:
  void ApplyListColors();

  QColor m_textColor;
  QColor m_bkColor;
};
