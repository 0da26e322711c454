// KelvastT: the Kelvast(T) configuration program.
#include <QApplication>
#include <clocale>

#include "Form1.h"
#include "ui/NumericLocale.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  plat::UseCNumericLocale();
  Form1 form;
  if (!form.Form_Load()) return 0;
  form.show();
  return app.exec();
}
