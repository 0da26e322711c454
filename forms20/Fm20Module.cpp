// fm20.dll: the Forms label and command button, their type library and the module's entry points.
#include "FormsCommandButton.h"
#include "FormsIds.h"
#include "FormsLabel.h"
#include "components/ControlModule.h"
#include "components/ModuleExports.h"
#include "components/TypedClassFactory.h"

namespace {

using plat::TypeEntry;
using plat::TypeMember;

// The five properties that both controls have, returned as a fresh vector so that the caller can
// append to its own copy; the label adds WordWrap and TextAlign, the button nothing. The ids are
// the ones FormsControl::Invoke handles, so a change here needs the matching case there.
std::vector<TypeMember> CommonMembers() {
  const auto prop = TypeMember::Kind::Property;
  return {{"Caption", plat::DISPID_CAPTION, prop, "BSTR"},
          {"BackColor", plat::DISPID_BACKCOLOR, prop, "OLE_COLOR"},
          {"ForeColor", plat::DISPID_FORECOLOR, prop, "OLE_COLOR"},
          {"Font", plat::DISPID_FONT, prop, "Font"},
          {"Enabled", plat::DISPID_ENABLED, prop, "VARIANT_BOOL"}};
}

// The library is filled in by a lambda on the first call and kept in a function-local static, so
// it is ready whenever Module asks for it, and later calls return the same object.
const plat::TypeLibrary& Library() {
  static const plat::TypeLibrary lib = [] {
    plat::TypeLibrary l;
    l.name = "MSForms";
    l.guid = forms::kLibId;
    l.majorVersion = 2;
    l.minorVersion = 0;
    l.flags = plat::TypeLibrary::kControlLibrary;
    l.helpString = "Forms 2.0 label and command button";
    TypeEntry label;
    label.name = "ILabelControl";
    label.guid = forms::kLabelIid;
    label.members = CommonMembers();
    label.members.push_back({"WordWrap", forms::kDispidWordWrap, TypeMember::Kind::Property, "VARIANT_BOOL"});
    label.members.push_back({"TextAlign", forms::kDispidTextAlign, TypeMember::Kind::Property, "long"});
    TypeEntry button;
    button.name = "ICommandButton";
    button.guid = forms::kButtonIid;
    button.members = CommonMembers();
    TypeEntry events;
    events.name = "ControlEvents";
    events.guid = forms::kEventsIid;
    // FireClick passes this same id to the container's sink.
    events.members = {{"Click", plat::DISPID_CLICK, TypeMember::Kind::Method, "void"}};
    TypeEntry labelClass;
    labelClass.kind = TypeEntry::Kind::ComponentClass;
    labelClass.name = "Label";
    labelClass.guid = forms::kLabelClsid;
    labelClass.flags = TypeEntry::kCreatable | TypeEntry::kControl;
    // Interfaces are referred to by name, so these strings have to repeat the names given to the
    // entries above. The source flag marks ControlEvents as the interface the control calls rather
    // than implements.
    labelClass.implemented = {{"ILabelControl", TypeEntry::kDefault},
                              {"ControlEvents", TypeEntry::kDefault | TypeEntry::kSource}};
    // The copy brings over the kind and the flags; name, guid and interfaces are then replaced, so
    // a flag added to the label class above reaches the button as well.
    TypeEntry buttonClass = labelClass;
    buttonClass.name = "CommandButton";
    buttonClass.guid = forms::kButtonClsid;
    buttonClass.implemented = {{"ICommandButton", TypeEntry::kDefault},
                               {"ControlEvents", TypeEntry::kDefault | TypeEntry::kSource}};
    // The list takes copies, so each entry must be complete by now; later changes to the local
    // variables would not reach the library.
    l.entries = {label, button, events, labelClass, buttonClass};
    return l;
  }();
  return lib;
}

// Both factories live at namespace scope because the static table in Module is given their
// addresses.
plat::TypedClassFactory<FormsLabel> g_labelFactory;
plat::TypedClassFactory<FormsCommandButton> g_buttonFactory;

// One row for each control ties its class id to the prog id, the display name and the factory. The
// class ids are the same constants that Library uses, and a further control needs both a row here
// and its entries there.
const plat::ControlModule& Module() {
  static const plat::ControlModule module(
      Library(), {{forms::kLabelClsid, forms::kLabelProgId, "Microsoft Forms 2.0 Label", true,
                   forms::kMiscStatus, &g_labelFactory},
                  {forms::kButtonClsid, forms::kButtonProgId, "Microsoft Forms 2.0 CommandButton", true,
                   forms::kMiscStatus, &g_buttonFactory}});
  return module;
}

}  // namespace

KELVAST_DEFINE_MODULE_ENTRY_POINTS(Module, Library)
