#pragma once
// The temperature gauge (Calorix.ocx): lower and upper end of the scale and the value shown.
#include "CControlWrapper.h"

class CCalorix : public CControlWrapper {
 public:
  static constexpr const char* kClsid = "{B44132DF-6B4A-11D3-B316-0000B45078DC}";
  static constexpr int32_t kDispidLowerEnd = 1;
  static constexpr int32_t kDispidUpperEnd = 2;
  static constexpr int32_t kDispidValue = 8;
  CCalorix() : CControlWrapper(kClsid) {}

  double GetLowerEnd();
  void SetLowerEnd(double value);
  double GetUpperEnd();
  void SetUpperEnd(double value);
  double GetValue();
  void SetValue(double value);
};
