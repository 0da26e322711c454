#pragma once
// The Forms label: a caption on its back colour, word-wrapped unless told otherwise.
#include "FormsControl.h"

class QLabel;

class FormsLabel : public FormsControl {
 public:
  FormsLabel(QWidget* parent, const plat::ControlInitRecord& init);
  ~FormsLabel() override;

 protected:
  void SetCaptionText(const QString& text) override;
  QString CaptionText() const override;
  // WordWrap -536 (bool) and TextAlign (1 left, 2 centre, 3 right).
  int32_t InvokeOwn(int32_t dispid, plat::InvokeKind kind, QVariant& value) override;

 private:
  QLabel* Label() const;
  int m_align = 1;
};
