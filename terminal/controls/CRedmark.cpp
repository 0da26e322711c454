/*
 * Reads and writes the control's one value and opens its about box, all through CControlWrapper.
 */
#include "CRedmark.h"

namespace {
constexpr int32_t kDispidValue = 1;
}

long CRedmark::GetValue() { return GetProperty(kDispidValue).toLongLong(); }
// QVariant has no constructor for long, so the value travels as qlonglong.
void CRedmark::SetValue(long colorRef) { SetProperty(kDispidValue, QVariant::fromValue<qlonglong>(colorRef)); }
void CRedmark::AboutBox() { InvokeMethod(plat::DISPID_ABOUTBOX); }
