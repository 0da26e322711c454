// KelvastT: the Kelvast(T) configuration program.
#include <QApplication>
#include <clocale>

#include "Form1.h"
#include "ui/NumericLocale.h"
#include "ui/QtTranslations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plat::UseCNumericLocale();
  // The program starts in Italian (the question about a missing ZylS.ini comes before any
  // language is read); the language routines change it.
  plat::QtTranslations::Use(QStringLiteral("it"));
  Form1 form;
  if (!form.Form_Load()) return 0;
  form.show();
  return app.exec();
}
