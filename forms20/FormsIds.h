#pragma once
// Identifiers of the Forms module (fm20.dll): the label and the command button.
namespace forms {

constexpr const char* kLibId = "{6E4A8B10-3C2F-4D71-9A55-0B7E21C4F020}";
constexpr const char* kLabelIid = "{6E4A8B11-3C2F-4D71-9A55-0B7E21C4F020}";
constexpr const char* kButtonIid = "{6E4A8B12-3C2F-4D71-9A55-0B7E21C4F020}";
constexpr const char* kEventsIid = "{6E4A8B13-3C2F-4D71-9A55-0B7E21C4F020}";
constexpr const char* kLabelClsid = "{978C9E23-D4B0-11CE-BF2D-00AA003F40D0}";
constexpr const char* kButtonClsid = "{D7053240-CE69-11CD-A777-00DD01143C57}";
constexpr const char* kLabelProgId = "Forms.Label.1";
constexpr const char* kButtonProgId = "Forms.CommandButton.1";
constexpr unsigned kMiscStatus = 0x20191;

// Dispatch ids beyond the stock ones (caption, colours, font, enabled, click).
constexpr int kDispidWordWrap = -536;
constexpr int kDispidTextAlign = 13;  // 1 left, 2 centre, 3 right

// Colours a new label or button takes: COLOR_BTNFACE back, COLOR_BTNTEXT fore.
constexpr unsigned kDefaultBackColor = 0x8000000Fu;
constexpr unsigned kDefaultForeColor = 0x80000012u;

}  // namespace forms
