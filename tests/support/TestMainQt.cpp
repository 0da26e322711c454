#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>

#include "TestEnvironment.h"

int main(int argc, char** argv) {
  kelvast_test::PrepareEnvironment();
  testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  // Qt sets the numeric locale from the environment; the programs' number texts use '.'.
  std::setlocale(LC_NUMERIC, "C");
  int rc = RUN_ALL_TESTS();
  kelvast_test::CleanUpEnvironment();
  return rc;
}
