#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "platform/system/Scheduler.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"
#include "support/TempTree.h"

namespace {

// A home of the test executable's own, so that nothing a test leaves behind (Qt's own settings file of a dialog,
// a toolbar's saved layout, a Trash) reaches the home of whoever runs the tests. Tests that need a home of their
// own still make one. Static, so that a test that ends the process with exit() removes it too.
class TestHome {
 public:
  TestHome() {
    const QString home = dir_.Path() + QStringLiteral("/home");
    const QString runtime = dir_.Path() + QStringLiteral("/runtime");
    const std::pair<const char*, QString> variables[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home + QStringLiteral("/.config")},
        {"XDG_DATA_HOME", home + QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", home + QStringLiteral("/.cache")},
        {"XDG_STATE_HOME", home + QStringLiteral("/.local/state")},
        {"XDG_RUNTIME_DIR", runtime},
    };
    for (const auto& [name, path] : variables) {
      QDir().mkpath(path);
      qputenv(name, QFile::encodeName(path));
    }
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
  }

  bool IsValid() const { return dir_.IsValid(); }

 private:
  testing_support::TempFolder dir_{QStringLiteral("tavon-test")};
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // ctest lists every program's tests before it runs any; a list needs neither the home nor the application,
  // and a loaded machine gives it little time.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  static const TestHome home;
  if (!home.IsValid()) {
    std::fprintf(stderr, "cannot make the tests' temporary home\n");
    return 1;
  }
  // How soon a loaded machine starts the resolver is no test's subject; the tests of its limit set their own.
  Globals::SetResolverTimeLimitForTesting(testing_support::kHangLimit);
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  platform::InitScheduler();
  return RUN_ALL_TESTS();
}
