// Kelvast: finds a Kelvast device on a serial port and starts the program that serves it.
#include <QApplication>
#include <clocale>

#include "CKelvastApp.h"
#include "ui/SessionEnd.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Kelvast");
  std::setlocale(LC_NUMERIC, "C");

  CKelvastApp app;
  // A display that goes away ends the launcher as closing its dialog does: the port under probe
  // closes and the single-instance listener stops.
  plat::SessionEnd::Arm([&app] { app.EndSession(); });
  app.InitInstance();
  plat::SessionEnd::Disarm();
  return app.ExitInstance();
}
