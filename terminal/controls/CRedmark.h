#pragma once
// The activity lamp (Redmark.ocx): Value is its colour, 0x00BBGGRR.
#include "CControlWrapper.h"

class CRedmark : public CControlWrapper {
 public:
  static constexpr const char* kClsid = "{0D3C6F26-E293-11D2-B316-0000B45078DC}";
  CRedmark() : CControlWrapper(kClsid) {}

  long GetValue();
  void SetValue(long colorRef);
  void AboutBox();
};
