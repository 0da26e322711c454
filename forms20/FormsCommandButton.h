#pragma once
// The Forms command button: caption, colours, font; a click fires Click (-600).
#include "FormsControl.h"

class FormsCommandButton : public FormsControl {
 public:
  FormsCommandButton(QWidget* parent, const plat::ControlInitRecord& init);

 protected:
  void SetCaptionText(const QString& text) override;
  QString CaptionText() const override;
};
