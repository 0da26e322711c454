// A control that cannot be created says why: its class is not registered, its registered module is
// not in the program folder, or what stands there under its name is no module. A dialog made from
// a template with such controls does not open, and its control failure handler learns every one.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "CCalorix.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "ComponentFixture.h"
#include "components/ModuleLoader.h"
#include "ui/DialogBase.h"
#include "ui/DialogTemplate.h"
#include "ui/Resources.h"

namespace {

using Reason = plat::ControlFailure::Reason;

struct FailureCase {
  const char* name;
  bool unregister;       // the gauge's module unregistered
  bool emptyFolder;      // the program folder holds nothing
  const char* standIn;   // a file under the gauge module's name in that folder; null: none
  Reason reason;
  const char* module;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ControlFailureTest : public ComponentFixture, public testing::WithParamInterface<FailureCase> {};

TEST_P(ControlFailureTest, SaysWhyTheGaugeWasNotMade) {
  const FailureCase& c = GetParam();
  if (c.unregister) {
    ASSERT_EQ(RunRegsvr({"/s", "/u", ModulePath("Calorix.ocx")}), 0);
  }
  QTemporaryDir folder;
  if (c.emptyFolder) plat::ModuleLoader::SetProgramFolder(folder.path().toStdString());
  if (c.standIn != nullptr) {
    QFile file(folder.filePath("Calorix.ocx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.standIn);
  }
  plat::ControlFailure failure;
  EXPECT_EQ(plat::CreateControl(CCalorix::kClsid, nullptr, {}, &failure), nullptr);
  EXPECT_EQ(failure.reason, c.reason);
  EXPECT_EQ(failure.clsid, CCalorix::kClsid);
  EXPECT_EQ(failure.module, c.module);
  EXPECT_FALSE(failure.detail.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ControlFailureTest,
    testing::Values(FailureCase{"NotRegistered", true, false, nullptr, Reason::kNotRegistered, ""},
                    FailureCase{"ModuleMissing", false, true, nullptr, Reason::kModuleMissing, "Calorix.ocx"},
                    FailureCase{"NoModuleUnderItsName", false, true, "not a module", Reason::kModuleRefused,
                                "Calorix.ocx"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

using DialogControlFailureTest = ComponentFixture;

TEST_F(DialogControlFailureTest, DialogThatCannotBeMadeTellsEveryControlThatFailed) {
  constexpr int kTemplate = 4711;
  plat::DialogTemplate t;
  t.caption = "controls";
  t.width = 200;
  t.height = 100;
  t.items = {plat::ActiveXItem(CCalorix::kClsid, 10, QRect(4, 4, 60, 60)),
             plat::ButtonItem(plat::IDOK, "OK", QRect(140, 80, 50, 14), true),
             plat::ActiveXItem(CLabelControl::kClsid, 11, QRect(70, 4, 60, 12)),
             plat::ActiveXItem(CRedmark::kClsid, 12, QRect(140, 4, 14, 14))};
  plat::Resources::RegisterDialog(kTemplate, t);
  // A program folder without modules.
  QTemporaryDir folder;
  plat::ModuleLoader::SetProgramFolder(folder.path().toStdString());

  std::vector<std::vector<plat::ControlFailure>> told;
  plat::DialogBase::SetControlFailureHandler(
      [&](plat::DialogBase& dialog, const std::vector<plat::ControlFailure>& failures) {
        EXPECT_FALSE(dialog.isVisible());
        told.push_back(failures);
      });
  plat::DialogBase dialog(kTemplate);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_FALSE(dialog.Create());
  plat::DialogBase::SetControlFailureHandler({});

  ASSERT_EQ(told.size(), 2u);  // each run that could not begin
  for (const std::vector<plat::ControlFailure>& failures : told) {
    ASSERT_EQ(failures.size(), 3u);
    const char* const modules[] = {"Calorix.ocx", "fm20.dll", "Redmark.ocx"};
    const char* const classes[] = {CCalorix::kClsid, CLabelControl::kClsid, CRedmark::kClsid};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(failures[i].clsid, classes[i]);
      EXPECT_EQ(failures[i].module, modules[i]);
      EXPECT_EQ(failures[i].reason, Reason::kModuleMissing);
    }
  }
  EXPECT_EQ(dialog.GetDlgItem(plat::IDOK), nullptr);  // nothing of the template stays
}

}  // namespace
