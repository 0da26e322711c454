// Redmark.ocx: the lamp control, its property page, the type library REDMARKLib and the module's
// entry points.
#include "CRedmarkCtrl.h"
#include "CRedmarkPropPage.h"
#include "RedmarkIds.h"
#include "components/ControlModule.h"
#include "components/ModuleExports.h"
#include "components/TypedClassFactory.h"

namespace {

using plat::TypeEntry;
using plat::TypeMember;

// Describes the lamp to containers; built once, on the first call, and shared by Module() and the
// entry points.
const plat::TypeLibrary& Library() {
  static const plat::TypeLibrary lib = [] {
    plat::TypeLibrary l;
    l.name = "REDMARKLib";
    l.guid = redmark::kLibId;
    l.majorVersion = 1;
    l.minorVersion = 0;
    l.lcid = 0x409;
    l.flags = plat::TypeLibrary::kControlLibrary;
    l.helpString = "Redmark ActiveX Control module";
    l.helpFile = "Redmark.hlp";
    TypeEntry dispatch;
    dispatch.kind = TypeEntry::Kind::DispatchInterface;
    dispatch.name = "_DRedmark";
    dispatch.guid = redmark::kDispatchIid;
    dispatch.flags = TypeEntry::kHidden;
    dispatch.helpString = "Dispatch interface for Redmark Control";
    // Value is declared as a colour, but CRedmarkCtrl::Invoke passes it as a plain 32-bit integer:
    // the reset grey 0x808080 reads as 8421504. AboutBox is answered there for a method call
    // alone, not for a get or put.
    dispatch.members = {{"Value", redmark::kDispidValue, TypeMember::Kind::Property, "OLE_COLOR"},
                        {"AboutBox", plat::DISPID_ABOUTBOX, TypeMember::Kind::Method, "void"}};
    // Stays without members because the lamp fires no events.
    TypeEntry events;
    events.kind = TypeEntry::Kind::DispatchInterface;
    events.name = "_DRedmarkEvents";
    events.guid = redmark::kEventsIid;
    events.helpString = "Event interface for Redmark Control";
    TypeEntry coclass;
    coclass.kind = TypeEntry::Kind::ComponentClass;
    coclass.name = "Redmark";
    coclass.guid = redmark::kCtrlClsid;
    coclass.flags = TypeEntry::kCreatable | TypeEntry::kControl;
    coclass.helpString = "Redmark Control";
    // These names must match the entries above; kDefault appears twice, once for the incoming and
    // once for the source interface.
    coclass.implemented = {{"_DRedmark", TypeEntry::kDefault},
                           {"_DRedmarkEvents", TypeEntry::kDefault | TypeEntry::kSource}};
    l.entries = {dispatch, events, coclass};
    return l;
  }();
  return lib;
}

// Both factories are registered by address in Module(), so they have to stay at namespace scope.
plat::TypedClassFactory<CRedmarkCtrl> g_ctrlFactory;
plat::TypedClassFactory<CRedmarkPropPage> g_pageFactory;

// Registers two classes, each with its own class id and factory. The lamp's own OnProperties does
// not go through the page's factory; it constructs CRedmarkPropPage directly.
const plat::ControlModule& Module() {
  static const plat::ControlModule module(
      Library(), {{redmark::kCtrlClsid, redmark::kCtrlProgId, redmark::kCtrlTypeName, true,
                   redmark::kMiscStatus, &g_ctrlFactory},
                  {redmark::kPropPageClsid, redmark::kPropPageProgId, redmark::kPropPageTypeName,
                   false, 0, &g_pageFactory}});
  return module;
}

}  // namespace

KELVAST_DEFINE_MODULE_ENTRY_POINTS(Module, Library)
