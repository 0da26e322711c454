#pragma once
// Registers the control modules of the build's program folder through regsvr, once per test, in
// the test run's private store.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ComponentFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static QString ModulePath(const QString& fileName);
  // Runs regsvr with args; its exit code, or -1 when it did not finish in time.
  static int RunRegsvr(const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
  // Store access under the per-user classes root.
  static bool KeyExists(const QString& keyUnderClasses);
};
