#pragma once
// Identifiers and texts of the Redmark lamp module.
namespace redmark {

constexpr const char* kLibId = "{0D3C6F23-E293-11D2-B316-0000B45078DC}";
constexpr const char* kDispatchIid = "{0D3C6F24-E293-11D2-B316-0000B45078DC}";
constexpr const char* kEventsIid = "{0D3C6F25-E293-11D2-B316-0000B45078DC}";
constexpr const char* kCtrlClsid = "{0D3C6F26-E293-11D2-B316-0000B45078DC}";
constexpr const char* kPropPageClsid = "{0D3C6F27-E293-11D2-B316-0000B45078DC}";
constexpr const char* kCtrlProgId = "REDMARK.RedmarkCtrl.1";
constexpr const char* kPropPageProgId = "REDMARK.RedmarkPropPage.1";

// String resources.
constexpr const char* kCtrlTypeName = "Redmark Control";          // string 1
constexpr const char* kPropPageTypeName = "Redmark Property Page";  // string 2
constexpr const char* kPageCaption = "General";                     // string 200

// Recompose on resize, cannot link inside, inside-out, activate when visible, set client site first.
constexpr unsigned kMiscStatus = 0x20191;

constexpr int kDispidValue = 1;

}  // namespace redmark
