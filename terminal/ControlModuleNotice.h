#pragma once
// The box shown in place of a dialog whose controls cannot be created: which control module is
// missing from the program folder or cannot be loaded (Calorix.ocx, Redmark.ocx, fm20.dll), where
// it belongs and what to do, in the user's language. The application sets it as the dialogs'
// control failure handler, so no command silently does nothing.
#include <string>
#include <vector>

#include "components/Control.h"
#include "ui/DialogBase.h"

// The module file that holds a control class the terminal's dialogs use; empty for another class.
std::string ModuleOfClass(const std::string& clsid);

// The box, over the dialog's parent window: each module once, in template order.
void TellMissingModules(plat::DialogBase& dialog, const std::vector<plat::ControlFailure>& failures);
