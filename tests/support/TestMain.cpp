#include <gtest/gtest.h>

#include <QApplication>

#include "platform/system/Scheduler.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"
#include "support/Sandbox.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // ctest lists every program's tests before it runs any; a list needs neither the home nor the application,
  // and a loaded machine gives it little time.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  // A home of the test executable's own; tests that need a home of their own still make one. Static, so that a
  // test that ends the process with exit() removes it too. The temporary folder stays the one ctest gives, which
  // is checked empty after the tests.
  static const testing_support::ProcessHome home(QStringLiteral("tavon-test"), false);
  // How soon a loaded machine starts the resolver is no test's subject; the tests of its limit set their own.
  Globals::SetResolverTimeLimitForTesting(testing_support::kHangLimit);
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  platform::InitScheduler();
  return RUN_ALL_TESTS();
}
