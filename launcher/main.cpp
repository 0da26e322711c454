// Kelvast: finds a Kelvast device on a serial port and starts the program that serves it.
#include <QApplication>
#include <clocale>

#include "CKelvastApp.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kelvast");
  std::setlocale(LC_NUMERIC, "C");

  CKelvastApp app;
  app.InitInstance();
  return app.ExitInstance();
}
