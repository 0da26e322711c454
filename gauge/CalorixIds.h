#pragma once
// Identifiers of the Calorix temperature-gauge module.
namespace calorix {

constexpr const char* kLibId = "{B44132DC-6B4A-11D3-B316-0000B45078DC}";
constexpr const char* kDispatchIid = "{B44132DD-6B4A-11D3-B316-0000B45078DC}";
constexpr const char* kEventsIid = "{B44132DE-6B4A-11D3-B316-0000B45078DC}";
constexpr const char* kCtrlClsid = "{B44132DF-6B4A-11D3-B316-0000B45078DC}";
constexpr const char* kCtrlProgId = "CALORIX.CalorixCtrl.1";
constexpr const char* kCtrlTypeName = "Calorix Gauge Control";
constexpr unsigned kMiscStatus = 0x20191;

// Dispatch ids.
constexpr int kDispidLowerEnd = 1;      // double
constexpr int kDispidUpperEnd = 2;      // double
constexpr int kDispidMajorTicks = 3;    // long: scale divisions with a number (0: chosen)
constexpr int kDispidMinorTicks = 4;    // long: subdivisions of each division
constexpr int kDispidDecimals = 5;      // long: decimals of the value read-out
constexpr int kDispidShowValue = 6;     // bool: the value read-out under the hub
constexpr int kDispidShowBand = 7;      // bool: the coloured band of the scale's top fifth
constexpr int kDispidValue = 8;         // double

}  // namespace calorix
