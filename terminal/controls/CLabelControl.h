/*
 * Declares the label wrapper: the class id it is created by, and the two settings it has beyond
 * CFormsControl.
 */
#pragma once
// The Forms 2.0 label (fm20.dll).
#include "CFormsControl.h"

class CLabelControl : public CFormsControl {
 public:
  static constexpr const char* kClsid = "{978C9E23-D4B0-11CE-BF2D-00AA003F40D0}";
  // These numbers are sent to the control as they stand, so they must not be renumbered.
  enum TextAlign { kAlignLeft = 1, kAlignCenter = 2, kAlignRight = 3 };
  CLabelControl() : CFormsControl(kClsid) {}

  void SetTextAlign(TextAlign align);
  void SetWordWrap(bool wrap);
};
