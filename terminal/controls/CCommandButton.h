#pragma once
// The Forms 2.0 command button (fm20.dll); its Click (dispid -600) reaches the event sink.
#include <functional>

#include "CFormsControl.h"

class CCommandButton : public CFormsControl {
 public:
  static constexpr const char* kClsid = "{D7053240-CE69-11CD-A777-00DD01143C57}";
  CCommandButton() : CFormsControl(kClsid) {}

  // Runs onClick for each Click of the button.
  void OnClick(std::function<void()> onClick);
};
