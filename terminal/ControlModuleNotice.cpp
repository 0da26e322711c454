#include "ControlModuleNotice.h"

#include <QStringList>

#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "LanguageText.h"
#include "components/ModuleLoader.h"
#include "text/FormatChecked.h"
#include "ui/MessageBox.h"

namespace {

struct ClassModule {
  const char* clsid;
  const char* module;
};

constexpr ClassModule kModules[] = {
    {CCalorix::kClsid, "Calorix.ocx"},
    {CRedmark::kClsid, "Redmark.ocx"},
    {CLabelControl::kClsid, "fm20.dll"},
    {CCommandButton::kClsid, "fm20.dll"},
};

// Used when the language file lacks the text: never an empty box.
constexpr const char* kFallback =
    "This window cannot be opened: the control module %s is missing from the program folder (%s) or "
    "cannot be loaded. Reinstall the program in that folder, then start it again.";

bool SameClass(const std::string& a, const char* b) {
  return QString::fromStdString(a).compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::string ModuleOfClass(const std::string& clsid) {
  for (const ClassModule& entry : kModules) {
    if (SameClass(clsid, entry.clsid)) return entry.module;
  }
  return {};
}

void TellMissingModules(plat::DialogBase& dialog, const std::vector<plat::ControlFailure>& failures) {
  QStringList modules;
  for (const plat::ControlFailure& failure : failures) {
    // The terminal knows its classes' modules even when nothing is registered for them; another
    // class is named by the module registered for it, or by its class id.
    std::string module = ModuleOfClass(failure.clsid);
    if (module.empty()) module = failure.module.empty() ? failure.clsid : failure.module;
    const QString name = QString::fromStdString(module);
    if (!modules.contains(name)) modules << name;
  }
  if (modules.isEmpty()) return;
  const std::string format = ReadLanguageText("ERRORI", "s290", kFallback, 1000);
  const std::string text = plat::FormatChecked(format, modules.join(", ").toStdString(),
                                               plat::ModuleLoader::ProgramFolder());
  plat::MessageBox(dialog.parentWidget(), QString::fromStdString(text), QString(), plat::MB_ICONSTOP);
}
