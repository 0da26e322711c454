// Every dialog of the terminal that takes its texts from the language file, opened in each of the
// five languages against a simulated device: each label, button and title holds its whole text
// inside its box.
#include <QApplication>
#include <functional>
#include <memory>

#include "CAboutDlg.h"
#include "CCalibrationDlg.h"
#include "CCycleInitDlg.h"
#include "CEepromDisplayDlg.h"
#include "CKtyCalDlg.h"
#include "CLanguageDlg.h"
#include "CLotStateDlg.h"
#include "COffsetDlg.h"
#include "CPasswordDlg.h"
#include "CReadEepromDlg.h"
#include "CReadWordDlg.h"
#include "CReportDlg.h"
#include "CSendCommandDlg.h"
#include "CSendKtyDlg.h"
#include "CSerialNumberDlg.h"
#include "CSetValueDlg.h"
#include "CSettingsDlg.h"
#include "CShowSettingsDlg.h"
#include "CTcCalDlg.h"
#include "CTempViewDlg.h"
#include "MemoryToolsFixture.h"
#include "PictureChecks.h"
#include "LinkGlobals.h"
#include "TarvionGlobals.h"

namespace {

// A table pairs each dialog class's factory with a name used in traces and picture files, and one
// test walks it once per language. Each pass builds and opens a fresh dialog, saves its picture,
// collects the clipped texts, then closes it before the next one.
struct DialogKind {
  const char* name;
  std::function<std::unique_ptr<plat::DialogBase>()> make;
};

template <class T>
DialogKind Kind(const char* name) {
  // T is fixed at compile time, so the lambda captures nothing; returning the base pointer lets
  // different dialog classes share one array.
  return {name, [] { return std::unique_ptr<plat::DialogBase>(std::make_unique<T>()); }};
}

class LabelFitTest : public MemoryToolsFixture {};

TEST_F(LabelFitTest, EveryTextFitsItsBoxInEveryLanguage) {
  const DialogKind kinds[] = {
      Kind<CTempViewDlg>("live-display"),   Kind<COffsetDlg>("offset"),
      Kind<CPasswordDlg>("password"),       Kind<CAboutDlg>("about"),
      Kind<CLanguageDlg>("language"),       Kind<CSettingsDlg>("settings"),
      Kind<CCalibrationDlg>("calibration"), Kind<CKtyCalDlg>("kty"),
      Kind<CTcCalDlg>("thermocouple"),      Kind<CEepromDisplayDlg>("memory"),
      Kind<CReadEepromDlg>("read-memory"),  Kind<CReadWordDlg>("read-word"),
      Kind<CSetValueDlg>("set-value"),      Kind<CShowSettingsDlg>("show-settings"),
      Kind<CSendCommandDlg>("send-command"), Kind<CSendKtyDlg>("send-kty"),
      Kind<CSerialNumberDlg>("serial-number"), Kind<CCycleInitDlg>("cycle-start"),
      Kind<CLotStateDlg>("lot-state"),      Kind<CReportDlg>("report"),
  };
  for (const char* language : {"ITA", "ING", "FRA", "TED", "SPA"}) {
    // Set before any dialog is made, so that texts read during construction or opening already
    // come from this language.
    g_languageFile = PathOf(std::string("Tarvion.") + language);
    for (const DialogKind& kind : kinds) {
      SCOPED_TRACE(std::string(kind.name) + " " + language);
      std::unique_ptr<plat::DialogBase> dialog = kind.make();
      // A dialog that fails to open is recorded and skipped, so the remaining dialogs and
      // languages are still checked.
      if (!dialog->Create()) {
        ADD_FAILURE() << "does not open";
        continue;
      }
      QApplication::processEvents();
      const QImage shot = dialog->grab().toImage();
      // "offset" in "ITA" gives fit-offset-ITA.png, so no pass overwrites another's picture.
      EXPECT_TRUE(shot.save(ScreenshotPath(QString("fit-%1-%2.png").arg(kind.name, language))));
      const QStringList clipped = ClippedTexts(*dialog);
      EXPECT_TRUE(clipped.isEmpty()) << clipped.join("\n").toStdString();
      dialog->DestroyWindow();
      // The link is global and outlives the dialog, so its pending work is cancelled before the
      // next dialog uses it.
      g_deviceLink.CancelPending();
    }
  }
}

}  // namespace
