/*
 * Offers caption, colours, font and enabled state as typed calls over the property access of
 * CControlWrapper. A failed read gives the type's default: an empty caption, colour 0, a default
 * font or false. The setters return nothing, so a caller who must know the outcome asks
 * LastResult().
 */
#include "CFormsControl.h"

QString CFormsControl::GetCaption() { return GetProperty(plat::DISPID_CAPTION).toString(); }
void CFormsControl::SetCaption(const QString& caption) { SetProperty(plat::DISPID_CAPTION, caption); }
void CFormsControl::SetCaption(const std::string& utf8Caption) {
  SetCaption(QString::fromStdString(utf8Caption));
}
uint32_t CFormsControl::GetBackColor() { return GetProperty(plat::DISPID_BACKCOLOR).toUInt(); }
// Sent as an unsigned value, because system colours such as 0x8000000F have the top bit set and do
// not fit a signed int.
void CFormsControl::SetBackColor(uint32_t oleColor) { SetProperty(plat::DISPID_BACKCOLOR, QVariant::fromValue<uint>(oleColor)); }
uint32_t CFormsControl::GetForeColor() { return GetProperty(plat::DISPID_FORECOLOR).toUInt(); }
void CFormsControl::SetForeColor(uint32_t oleColor) { SetProperty(plat::DISPID_FORECOLOR, QVariant::fromValue<uint>(oleColor)); }
QFont CFormsControl::GetFont() { return GetProperty(plat::DISPID_FONT).value<QFont>(); }
void CFormsControl::SetFont(const QFont& font) { SetProperty(plat::DISPID_FONT, font); }
// Uses the same property as SetFont but sends only the face name as a string, with no size or
// style.
void CFormsControl::SetFontName(const QString& face) { SetProperty(plat::DISPID_FONT, face); }
bool CFormsControl::GetEnabled() { return GetProperty(plat::DISPID_ENABLED).toBool(); }
void CFormsControl::SetEnabled(bool enabled) { SetProperty(plat::DISPID_ENABLED, enabled); }
