/*
 * Adds alignment and word wrap to the shared Forms properties, each a single property put.
 */
#include "CLabelControl.h"

namespace {
constexpr int32_t kDispidWordWrap = -536;
constexpr int32_t kDispidTextAlign = 13;
}  // namespace

void CLabelControl::SetTextAlign(TextAlign align) { SetProperty(kDispidTextAlign, static_cast<int>(align)); }
void CLabelControl::SetWordWrap(bool wrap) { SetProperty(kDispidWordWrap, wrap); }
