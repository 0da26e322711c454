// Calorix.ocx: the temperature gauge control, its type library and the module's entry points.
#include "CCalorixCtrl.h"
#include "CalorixIds.h"
#include "components/ControlModule.h"
#include "components/ModuleExports.h"
#include "components/TypedClassFactory.h"

namespace {

using plat::TypeEntry;
using plat::TypeMember;

// Builds the type library description on the first call and hands out the same constant object
// from then on, so Module() and the entry points work from one description.
const plat::TypeLibrary& Library() {
  static const plat::TypeLibrary lib = [] {
    plat::TypeLibrary l;
    l.name = "CALORIXLib";
    l.guid = calorix::kLibId;
    l.flags = plat::TypeLibrary::kControlLibrary;
    l.helpString = "Calorix Gauge Control module";
    // The kind is left at TypeEntry's default for this entry and for the events; just the coclass
    // sets its own.
    TypeEntry dispatch;
    dispatch.name = "_DCalorix";
    dispatch.guid = calorix::kDispatchIid;
    dispatch.flags = TypeEntry::kHidden;
    dispatch.helpString = "Dispatch interface for Calorix Gauge Control";
    const auto prop = TypeMember::Kind::Property;
    // The ids are the constants of CalorixIds.h. Take a new property's number from there too, so
    // that this table and the code using the constants cannot drift apart.
    dispatch.members = {{"LowerEnd", calorix::kDispidLowerEnd, prop, "double"},
                        {"UpperEnd", calorix::kDispidUpperEnd, prop, "double"},
                        {"MajorTicks", calorix::kDispidMajorTicks, prop, "long"},
                        {"MinorTicks", calorix::kDispidMinorTicks, prop, "long"},
                        {"Decimals", calorix::kDispidDecimals, prop, "long"},
                        {"ShowValue", calorix::kDispidShowValue, prop, "VARIANT_BOOL"},
                        {"ShowBand", calorix::kDispidShowBand, prop, "VARIANT_BOOL"},
                        {"Value", calorix::kDispidValue, prop, "double"},
                        {"AboutBox", plat::DISPID_ABOUTBOX, TypeMember::Kind::Method, "void"}};
    // Lists no members: the control's SetEventSink drops the sink it is given.
    TypeEntry events;
    events.name = "_DCalorixEvents";
    events.guid = calorix::kEventsIid;
    events.helpString = "Event interface for Calorix Gauge Control";
    TypeEntry coclass;
    coclass.kind = TypeEntry::Kind::ComponentClass;
    coclass.name = "Calorix";
    coclass.guid = calorix::kCtrlClsid;
    coclass.flags = TypeEntry::kCreatable | TypeEntry::kControl;
    coclass.helpString = "Calorix Gauge Control";
    // The interfaces are referred to by name, so these strings have to match the entry names
    // above. kSource marks the interface the control would call on its container, not one it
    // answers.
    coclass.implemented = {{"_DCalorix", TypeEntry::kDefault},
                           {"_DCalorixEvents", TypeEntry::kDefault | TypeEntry::kSource}};
    // The entries are copied here, so they must be complete by this line.
    l.entries = {dispatch, events, coclass};
    return l;
  }();
  return lib;
}

// The module keeps this object's address, hence a namespace-scope object and not a local one.
plat::TypedClassFactory<CCalorixCtrl> g_factory;

const plat::ControlModule& Module() {
  static const plat::ControlModule module(
      Library(), {{calorix::kCtrlClsid, calorix::kCtrlProgId, calorix::kCtrlTypeName, true,
                   calorix::kMiscStatus, &g_factory}});
  return module;
}

}  // namespace

// Takes the two functions themselves, not their results, which leaves each static to be built on
// its first call.
KELVAST_DEFINE_MODULE_ENTRY_POINTS(Module, Library)
