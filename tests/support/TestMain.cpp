/*
 * Runs every registered test between setting up and removing the private test environment.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

int main(int argc, char** argv) {
  kelvast_test::PrepareEnvironment();
  testing::InitGoogleMock(&argc, argv);
  int rc = RUN_ALL_TESTS();
  kelvast_test::CleanUpEnvironment();
  return rc;
}
