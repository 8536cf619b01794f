/*
 * Startup is tested two ways. The built program runs as a child process with its own home, temp
 * folder and offscreen Qt platform; once it handles SIGTERM it is sent that signal and must exit
 * normally with code 0. Startup::Main also runs in-process with a window factory that records the
 * catalogue size and schedules a quit.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include "AppTestKit.h"
#include "application/App.h"
#include "application/Startup.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/Window.h"
#include "shared/Globals.h"
#include "support/HangLimit.h"
#include "support/TempTree.h"

namespace {

// Whether the process catches the signal yet, from the mask the kernel shows for it.
bool Catches(qint64 pid, int signal) {
  // An unreadable status file, for instance once the process has gone, counts as not catching.
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("SigCgt:")) continue;
    bool ok = false;
    const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
    // Bit n-1 of the hex SigCgt mask stands for signal n: SIGTERM, 15, is bit 14, or 0x4000.
    return ok && (mask & (1ULL << (signal - 1))) != 0;
  }
  return false;
}

}  // namespace

TEST(StartupTest, TheBuiltProgramStartsAndQuitsCleanlyWhenTheSessionEnds) {
  testing_support::TempTree tree;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), tree.Folder(QStringLiteral("home")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), tree.Folder(QStringLiteral("home/.local/share")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.Folder(QStringLiteral("home/.config")));
  environment.insert(QStringLiteral("TMPDIR"), tree.Folder(QStringLiteral("tmp")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Leak reports could change the exit code, which the test requires to be 0.
  environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(TAVON_BUNDLE_EXE), {});
  ASSERT_TRUE(program.waitForStarted(testing_support::kHangLimitMs));

  QElapsedTimer waited;
  waited.start();
  // Polls every 50 ms. SIGTERM sent before a handler is installed would take the default action
  // and end the process abnormally.
  while (waited.elapsed() < testing_support::kHangLimitMs && !Catches(program.processId(), SIGTERM)) {
    QThread::msleep(50);
  }
  ASSERT_TRUE(Catches(program.processId(), SIGTERM)) << "the program never got ready";
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  ASSERT_TRUE(program.waitForFinished(testing_support::kHangLimitMs)) << "the program did not quit";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

TEST(StartupTest, MainFillsTheCatalogueBeforeTheMainWindowOpensAndRunsUntilTheApplicationQuits) {
  testing_support::TempTree tree;
  app_test::ScopedExecutable exe(tree, app_test::kBundleExe);
  platform::ScopedScriptedDialogs dialogs;
  Globals::gItem.clear();
  platform::Window window;
  size_t entriesWhenTheWindowOpened = 0;
  const int status = Startup::Main([&]() -> platform::Window* {
    entriesWhenTheWindowOpened = Globals::gItem.size();
    // Queued with a zero delay, the quit runs only once Main's event loop starts, so Main returns
    // after the window opens.
    QTimer::singleShot(0, [] { App::Instance()->Quit(); });
    return &window;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(entriesWhenTheWindowOpened, 6u);
  EXPECT_EQ(dialogs->Messages(), std::vector<QString>{QStringLiteral("not found.")});
  EXPECT_FALSE(window.IsVisible());
  // Main must have torn down the application instance before it returns.
  EXPECT_EQ(platform::Application::Instance(), nullptr);
  Globals::gItem.clear();
}
