#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <atomic>
#include <functional>
#include <thread>

#include "platform/system/Process.h"
#include "platform/system/Scheduler.h"
#include "support/HangLimit.h"
#include "support/TempTree.h"
#include "support/Workers.h"

using platform::RunProcess;
using namespace std::chrono_literals;

namespace {

const QByteArray kSh = QByteArrayLiteral("/bin/sh");

platform::ProcessResult Shell(const QByteArray& script, QList<QByteArray> arguments = {},
                              std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  arguments.prepend(QByteArrayLiteral("sh"));
  arguments.prepend(script);
  arguments.prepend(QByteArrayLiteral("-c"));
  return RunProcess(kSh, arguments, limit);
}

using FnThread = testing_support::FunctionThread;

}  // namespace

TEST(ProcessTest, ArgumentsArriveWholeAndOutputAndStatusComeBack) {
  const QList<QByteArray> odd = {"a b", "\"q\" 'r'", "$HOME;*", "-n", "", "日本語\n"};
  const auto run = Shell(R"(for a in "$@"; do printf '%s\0' "$a"; done; exit 3)", odd);
  ASSERT_TRUE(run.started);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 3);
  EXPECT_EQ(run.output, odd.join('\0') + '\0');
}

TEST(ProcessTest, LargeOutputIsReadWhileTheChildRuns) {
  const auto run = Shell("head -c 3000000 /dev/zero; exit 0");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output.size(), 3000000);
}

TEST(ProcessTest, InputIsEmpty) {
  const auto run = Shell("cat; echo done");
  EXPECT_EQ(run.output, "done\n");
}

TEST(ProcessTest, OnlyAnAbsoluteProgramThatCanRunStarts) {
  EXPECT_FALSE(RunProcess("/nonexistent/program", {}).started);
  EXPECT_FALSE(RunProcess("sh", {"-c", "exit 0"}).started) << "no PATH search";
  EXPECT_FALSE(RunProcess("/etc/hostname", {}).started);
  EXPECT_FALSE(RunProcess(kSh, {QByteArray("-c\0x", 4)}).started);
}

TEST(ProcessTest, ASignalEndIsNoExitStatus) {
  const auto run = Shell("kill -TERM $$");
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus, -1);
  EXPECT_EQ(run.termSignal, SIGTERM);
}

namespace {

// Gone, or a zombie that whoever inherited it has yet to reap. A kill lands when the process next runs, which on
// a busy machine can be a while later.
bool Ended(const QByteArray& pid) {
  QDeadlineTimer deadline(testing_support::kHangLimit);
  do {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ")) return true;
    std::this_thread::sleep_for(10ms);
  } while (!deadline.hasExpired());
  return false;
}

}  // namespace

TEST(ProcessTest, TheTimeLimitKillsTheChildAndWhatItStarted) {
  // What is judged is what the limit kills, so the limit must come after the child has started its
  // background sleep and said so; a loaded machine may not get that far in time, and then gets a longer limit.
  platform::ProcessResult run;
  for (auto limit = 300ms; limit <= 40s && run.output.isEmpty(); limit *= 2) {
    run = Shell("sleep 60 & echo $!; wait", {}, limit);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitStatus, -1);
  }
  // The background sleep held the output open; it was killed with the child, so nothing waits for it.
  const QByteArray sleeper = run.output.trimmed();
  ASSERT_FALSE(sleeper.isEmpty());
  EXPECT_TRUE(Ended(sleeper));
}

TEST(ProcessTest, TheWaitEndsWithTheChildEvenWhenSomethingItLeftHoldsTheOutput) {
  const auto run = Shell("sleep 5 & echo done");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "done\n");
}

TEST(ProcessTest, OurDescriptorsDoNotLeakIntoTheChild) {
  const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(fd, 3);
  const auto run = Shell("if [ -e /proc/$$/fd/$1 ]; then echo leaked; else echo closed; fi", {QByteArray::number(fd)});
  ::close(fd);
  EXPECT_EQ(run.output, "closed\n");
}

TEST(ProcessTest, SignalsToTheWaitingThreadDoNotBreakTheWait) {
  struct sigaction action {};
  struct sigaction saved {};
  action.sa_handler = [](int) {};
  ::sigaction(SIGUSR1, &action, &saved);  // no SA_RESTART: every wait sees EINTR
  const pthread_t self = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread pester([&] {
    while (!done) {
      ::pthread_kill(self, SIGUSR1);
      std::this_thread::sleep_for(1ms);
    }
  });
  const auto run = Shell("sleep 0.3; head -c 200000 /dev/zero; exit 4");
  done = true;
  pester.join();
  ::sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.output.size(), 200000);
}

// The child waits for a file that only another thread, which needs the baton, makes.
TEST(ProcessTest, TheWaitingThreadGivesTheBatonUp) {
  testing_support::TempTree tree;
  const QByteArray flag = tree.Path(QStringLiteral("flag")).toUtf8();
  const QByteArray waitForFlag = "while [ ! -e \"$1\" ]; do sleep 0.01; done; echo seen";
  auto makeFlag = [&] { tree.File(QStringLiteral("flag")); };

  auto maker = std::make_shared<FnThread>(makeFlag);
  maker->Run();
  const auto onMain = Shell(waitForFlag, {flag}, testing_support::kHangLimit);
  maker->Join();
  EXPECT_EQ(onMain.output, "seen\n");

  QFile::remove(tree.Path(QStringLiteral("flag")));
  platform::ProcessResult onWorker;
  auto waiter = std::make_shared<FnThread>([&] { onWorker = Shell(waitForFlag, {flag}, testing_support::kHangLimit); });
  auto secondMaker = std::make_shared<FnThread>(makeFlag);
  waiter->Run();
  secondMaker->Run();
  waiter->Join();
  secondMaker->Join();
  EXPECT_EQ(onWorker.output, "seen\n");
}
