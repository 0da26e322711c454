// KelvastT: the Kelvast(T) configuration program.
#include <QApplication>
#include <clocale>

#include "Form1.h"
#include "ui/NumericLocale.h"
#include "ui/QtTranslations.h"
#include "ui/SessionEnd.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plat::UseCNumericLocale();
  // The program starts in Italian (the question about a missing ZylS.ini comes before any
  // language is read); the language routines change it.
  plat::QtTranslations::Use(QStringLiteral("it"));
  Form1 form;
  // The end of the session (a display that goes away, a signal) ends the program as closing its
  // window does: the ports close.
  plat::SessionEnd::Arm([&form] { form.SessionClosing(); });
  int result = 0;
  if (form.Form_Load()) {
    form.show();
    result = app.exec();
  }
  plat::SessionEnd::Disarm();
  return result;
}
