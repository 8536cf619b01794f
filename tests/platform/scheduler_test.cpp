/*
 * Checks the scheduler under which only the holder of the baton, the main thread or one worker
 * thread, runs code at a time. The tests cover workers built on platform::Thread as they yield,
 * call over to the main thread, fail, are killed, are stepped and are joined, while the main
 * thread's event loop takes the baton back through its hooks. FnThread runs a lambda as the thread
 * body and records what Event_Error receives, Start creates and runs one, RunEventLoopUntil spins
 * the main loop until a condition holds, and Occupancy counts overlapping visits.
 * SchedulerTest.UnixDispatcher runs the SchedulerEventLoop tests again in a child of this
 * executable with QT_NO_GLIB set.
 */
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/system/Scheduler.h"
#include "platform/ui/Dialogs.h"
#include "support/HangLimit.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::HoldsBaton;
using platform::IsMainThread;

namespace {

// A platform::Thread whose Event_Run passes the thread itself to the body, so a body can call Kill
// on its own thread; onDestroy lets a test see when, and on which thread, the object is destroyed.
class FnThread : public platform::Thread {
 public:
  explicit FnThread(std::function<void(FnThread&)> body, std::function<void()> onDestroy = {})
      : body_(std::move(body)), onDestroy_(std::move(onDestroy)) {}
  ~FnThread() override {
    if (onDestroy_) onDestroy_();
  }

  // Written by Event_Error, on the main thread.
  QStringList errors;
  // Starts true and can only fall, so a single Event_Error call off the main thread or without the
  // baton leaves it false for good.
  bool errorOnMainWithBaton = true;

 protected:
  void Event_Run() override { body_(*this); }
  void Event_Error(const QString& message) override {
    errors << message;
    errorOnMainWithBaton = errorOnMainWithBaton && IsMainThread() && HoldsBaton();
  }

 private:
  std::function<void(FnThread&)> body_;
  std::function<void()> onDestroy_;
};

// Runs the worker at once, so step mode cannot be set through this helper; the step-mode test
// builds its thread by hand and calls SetStepMode before Run.
std::shared_ptr<FnThread> Start(std::function<void(FnThread&)> body) {
  auto thread = std::make_shared<FnThread>(std::move(body));
  thread->Run();
  return thread;
}

// Runs the main thread's event loop until done() holds; false when the limit ran out first.
bool RunEventLoopUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = testing_support::kHangLimit) {
  const auto deadline = Clock::now() + limit;
  bool inTime = true;
  QEventLoop loop;
  // A 1 ms timer polls done() from inside the loop, so the check runs on the main thread between
  // events while the loop keeps serving other work such as calls from workers. The deadline is
  // only looked at when done() is false, so a condition met late still counts as in time.
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      loop.quit();
    } else if (Clock::now() > deadline) {
      inTime = false;
      loop.quit();
    }
  });
  poll.start();
  loop.exec();
  return inTime;
}

// Busy-waits rather than sleeping, so the whole span is spent running while the caller keeps
// whatever it holds.
void SpinFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  while (Clock::now() < end) {
  }
}

// Records who is inside code that runs under the baton; two at once is an overlap.
struct Occupancy {
  // Id of whoever is inside Visit now, or 0 when nobody is.
  std::atomic<int> owner{0};
  std::atomic<int> overlaps{0};
  // Counts changes of visitor. Because last starts at 0, the sequence 1, 1, 2, 3, 3 counts three
  // hand-overs: 0→1, 1→2 and 2→3.
  std::atomic<int> handovers{0};
  std::atomic<int> last{0};
  // Keeps the busy loop's result in use so the work inside Visit is kept, which widens the window
  // an overlap would need.
  std::atomic<int> sink{0};

  void Visit(int who) {
    // An entrant that finds another owner counts an overlap, and the earlier owner counts one more
    // on its way out, so a single clash can add two.
    if (owner.exchange(who) != 0) ++overlaps;
    if (last.exchange(who) != who) ++handovers;
    int work = 0;
    for (int i = 0; i < 200; ++i) work = (work * 31 + i) % 1009;
    sink.fetch_add(work, std::memory_order_relaxed);
    if (owner.exchange(0) != who) ++overlaps;
  }
};

}  // namespace

// The tests that rely on the event loop's hooks; SchedulerTest.UnixDispatcher runs them again under the
// other dispatcher.
TEST(SchedulerEventLoop, WorkersAndTheMainThreadNeverRunAtTheSameTime) {
  Occupancy room;
  int mainVisits = 0;
  int mainVisitsWithoutBaton = 0;
  // The workers run until the main thread and they have taken turns often enough, so a loaded machine
  // makes the test slower, not flaky; the time limit only ends a run that never hands over.
  const auto worker = [&](int who) {
    return [&room, &mainVisits, who](FnThread&) {
      const auto end = Clock::now() + 10s;
      // mainVisits is a plain int written by the timer and read here, and only the baton orders
      // these accesses.
      while (Clock::now() < end && (mainVisits <= 20 || room.handovers <= 20)) {
        room.Visit(who);
        platform::Yield();
      }
    };
  };
  auto a = Start(worker(1));
  auto b = Start(worker(2));
  QTimer tick;
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    // Counts timer calls made without the baton; the test expects none, because the event loop
    // takes the baton before it serves the timer.
    if (!HoldsBaton()) ++mainVisitsWithoutBaton;
    room.Visit(3);
    ++mainVisits;
  });
  tick.start();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !a->IsRunning() && !b->IsRunning(); }));
  tick.stop();
  EXPECT_EQ(room.overlaps, 0);
  EXPECT_EQ(mainVisitsWithoutBaton, 0);
  EXPECT_GT(mainVisits, 20);      // the workers gave way to the main thread's timer
  EXPECT_GT(room.handovers, 20);  // and to each other
}

// A worker that only yields must still let the main loop take the baton. If it did not, stop would
// never be set, the worker would run into its 10 s limit, and stoppedByTimer would stay false.
TEST(SchedulerEventLoop, AWorkerLoopingWithYieldsLetsAMainThreadTimerFire) {
  bool stop = false;  // plain data: only the baton orders the accesses
  bool stoppedByTimer = false;
  auto worker = Start([&](FnThread&) {
    const auto limit = Clock::now() + 10s;
    while (!stop && Clock::now() < limit) platform::Yield();
    stoppedByTimer = stop;
  });
  QTimer::singleShot(20, [&] { stop = true; });
  ASSERT_TRUE(RunEventLoopUntil([&] { return !worker->IsRunning(); }));
  EXPECT_TRUE(stoppedByTimer);
}

TEST(SchedulerEventLoop, AnErrorReachesEventErrorOnTheMainThreadAndAUiCallOnAWorkerIsOne) {
  struct Case {
    std::function<void(FnThread&)> body;
    QString message;
  };
  const Case cases[] = {
      {[](FnThread&) {
         platform::Yield();
         throw std::runtime_error("boom");
       },
       QStringLiteral("boom")},
      {[](FnThread&) { platform::AssertMainThread("ShowWindow"); },
       QStringLiteral("user-interface call on a worker thread: ShowWindow")},
  };
  for (const Case& c : cases) {
    auto worker = Start(c.body);
    worker->Join();
    // Join returns once the body has ended, but the error arrives later through the main thread's
    // event loop, so the loop has to run before errors is checked.
    ASSERT_TRUE(RunEventLoopUntil([&] { return !worker->errors.isEmpty(); }));
    EXPECT_EQ(worker->errors, QStringList{c.message});
    EXPECT_TRUE(worker->errorOnMainWithBaton);
  }
  // The same call made on the main thread passes.
  EXPECT_NO_THROW(platform::AssertMainThread("ShowWindow"));
}

// depth counts calls in progress. A deepest of 1 shows that the nested loop inside one call never
// started the other worker's call, and a calls count of 6 is two workers times three calls each.
TEST(SchedulerEventLoop, CallsToTheMainThreadAreServedOneAtATime) {
  int depth = 0;
  int deepest = 0;
  int calls = 0;
  bool allOnMainWithBaton = true;
  const auto worker = [&](FnThread&) {
    for (int i = 0; i < 3; ++i) {
      platform::RunOnMainAndWait([&] {
        allOnMainWithBaton = allOnMainWithBaton && IsMainThread() && HoldsBaton();
        deepest = std::max(deepest, ++depth);
        // A message box runs an event loop of its own, in which the other worker's call could arrive.
        QEventLoop modal;
        // The quit timer is parented to modal, so it goes away with the loop.
        QTimer::singleShot(15, &modal, &QEventLoop::quit);
        modal.exec();
        --depth;
        ++calls;
      });
    }
  };
  auto a = Start(worker);
  auto b = Start(worker);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !a->IsRunning() && !b->IsRunning(); }));
  EXPECT_EQ(calls, 6);
  EXPECT_EQ(deepest, 1);
  EXPECT_TRUE(allOnMainWithBaton);
}

// The worker keeps the baton for 40 ms, so the 5 ms timer comes due while the baton is held and
// the main thread's hook waits for it. Only the release block lets that timer fire and fulfil the
// promise the worker is waiting on.
TEST(SchedulerEventLoop, BlockingWaitsGiveTheBatonToAMainThreadThatWantsIt) {
  std::promise<void> fromTimer;
  bool timerAnswered = false;
  bool callServed = false;
  bool batonBack = false;
  auto worker = Start([&](FnThread&) {
    // The timer below comes due while this worker keeps the baton: the main thread waits for it in the hook.
    SpinFor(40ms);
    {
      // Gives up the baton for the life of this block and takes it back when the block ends;
      // batonBack checks that it was taken back.
      platform::BatonRelease release;
      timerAnswered = fromTimer.get_future().wait_for(testing_support::kHangLimit) == std::future_status::ready;
    }
    batonBack = HoldsBaton();
    SpinFor(40ms);
    // After the second spin, a call to the main thread must still get through while the busy timer
    // keeps the main thread wanting the baton.
    platform::RunOnMainAndWait([&] { callServed = true; });
  });
  QTimer::singleShot(5, [&] { fromTimer.set_value(); });
  QTimer busy;  // keeps the main thread wanting the baton during the second spin as well
  busy.setInterval(2);
  busy.start();
  ASSERT_TRUE(RunEventLoopUntil([&] { return !worker->IsRunning(); }));
  EXPECT_TRUE(timerAnswered);
  EXPECT_TRUE(batonBack);
  EXPECT_TRUE(callServed);
}

// Failing has no Event_Error of its own, so the error takes the default path, which the test
// expects to reach MessageBox on the dialog service. Recorder captures that text, and the Qt
// service is put back at the end for later tests.
TEST(SchedulerEventLoop, TheDefaultErrorHandlerShowsTheMessage) {
  class Recorder : public platform::DialogService {
   public:
    explicit Recorder(QStringList* shown) : shown_(shown) {}
    platform::DialogButton ShowMessageDialog(QWidget*, const platform::MessageDialogSpec&) override {
      return platform::DialogButton::None;
    }
    void MessageBox(const QString& text) override { *shown_ << text; }
    std::optional<platform::FolderItem> SelectFolder(QWidget*, const QString&,
                                                     const std::optional<platform::FolderItem>&) override {
      return std::nullopt;
    }
    void Beep() override {}

   private:
    QStringList* shown_;
  };
  class Failing : public platform::Thread {
    void Event_Run() override { throw std::runtime_error("disk gone"); }
  };
  QStringList shown;
  platform::SetDialogService(std::make_unique<Recorder>(&shown));
  auto worker = std::make_shared<Failing>();
  worker->Run();
  worker->Join();
  EXPECT_TRUE(RunEventLoopUntil([&] { return !shown.isEmpty(); }));
  EXPECT_EQ(shown, QStringList{QStringLiteral("disk gone")});
  platform::SetDialogService(platform::MakeQtDialogService());
}

TEST(SchedulerEventLoop, TheDispatcherInUseIsTheOneAsked) {
  // The class name contains Glib under the glib dispatcher and must not contain it when QT_NO_GLIB
  // is set, which shows that the child run really changed dispatcher.
  const QByteArray name = QAbstractEventDispatcher::instance()->metaObject()->className();
  EXPECT_EQ(name.contains("Glib"), !qEnvironmentVariableIsSet("QT_NO_GLIB")) << name.constData();
}

TEST(SchedulerTest, UnixDispatcher) {
  // When QT_NO_GLIB is already set, this run is itself under the unix dispatcher, so there is
  // nothing to rerun.
  if (qEnvironmentVariableIsSet("QT_NO_GLIB")) GTEST_SKIP() << "this run is the one under the unix dispatcher";
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SchedulerEventLoop.*")});
  ASSERT_TRUE(child.waitForFinished(-1));  // the test's own time limit ends a hang
  const QByteArray output = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.constData();
  // Finding the OK line proves that the child actually ran the dispatcher check, not merely that
  // it exited with 0.
  EXPECT_TRUE(output.contains("[       OK ] SchedulerEventLoop.TheDispatcherInUseIsTheOneAsked")) << output.constData();
}

// Kill ends the body at the call: neither the catch nor the line after it runs, so reached stays 1
// and no error reaches Event_Error. Kill called from the main thread throws logic_error.
TEST(SchedulerTest, KillEndsTheThreadAtOnceAndNoHandlerTakesIt) {
  int reached = 0;
  auto worker = Start([&](FnThread& self) {
    reached = 1;
    try {
      self.Kill();
    } catch (const std::exception&) {
      reached = -1;
    }
    reached = 2;
  });
  worker->Join();
  // Lets any queued error arrive before errors is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(reached, 1);
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_TRUE(worker->errors.isEmpty());
  EXPECT_THROW(worker->Kill(), std::logic_error);  // only a thread may kill itself
}

// In step mode, Run does not start the body, so twenty main-thread yields leave the log empty.
// Each Step runs the body up to its next Yield and returns true; the fourth runs from the last
// Yield to the end and returns false, as does any Step after that.
TEST(SchedulerTest, StepModeRunsTheWorkerOneYieldAtATime) {
  QList<int> log;
  auto worker = std::make_shared<FnThread>([&](FnThread&) {
    for (int i = 0; i < 3; ++i) {
      log << i;
      platform::Yield();
    }
    log << 99;
  });
  worker->SetStepMode(true);
  worker->Run();
  for (int i = 0; i < 20; ++i) platform::Yield();
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(worker->Step());
  EXPECT_EQ(log, (QList<int>{0}));
  EXPECT_TRUE(worker->Step());
  EXPECT_TRUE(worker->Step());
  EXPECT_EQ(log, (QList<int>{0, 1, 2}));
  EXPECT_FALSE(worker->Step());
  EXPECT_EQ(log, (QList<int>{0, 1, 2, 99}));
  EXPECT_FALSE(worker->IsRunning());
  EXPECT_FALSE(worker->Step());
}

// Join does more than wait: it runs the worker through 10000 yields and serves both of its calls
// to the main thread. The exception thrown inside the second call comes back to the worker as a
// runtime_error with the same message.
TEST(SchedulerTest, JoinRunsTheWorkerToItsEndAndServesItsCallsToTheMainThread) {
  int passes = 0;
  bool servedOnMain = false;
  QString error;
  auto worker = Start([&](FnThread&) {
    for (int i = 0; i < 10000; ++i) {
      ++passes;
      platform::Yield();
    }
    platform::RunOnMainAndWait([&] { servedOnMain = IsMainThread() && HoldsBaton(); });
    try {
      platform::RunOnMainAndWait([] { throw std::runtime_error("refused"); });
    } catch (const std::runtime_error& e) {
      error = QString::fromUtf8(e.what());
    }
  });
  worker->Join();
  EXPECT_FALSE(worker->IsRunning());
  // The main thread holds the baton again once Join has returned.
  EXPECT_TRUE(HoldsBaton());
  EXPECT_EQ(passes, 10000);
  EXPECT_TRUE(servedOnMain);
  EXPECT_EQ(error, QStringLiteral("refused"));
}

// RunOnMain only queues the call. A main-thread Yield lets the worker run but processes no events,
// so eventRan stays false until processEvents.
TEST(SchedulerTest, AYieldOnTheMainThreadLetsWorkersRunButProcessesNoEvents) {
  bool eventRan = false;
  platform::RunOnMain([&] { eventRan = true; });
  bool workerRan = false;
  auto worker = Start([&](FnThread&) { workerRan = true; });
  const auto limit = Clock::now() + 10s;
  while (!workerRan && Clock::now() < limit) platform::Yield();
  EXPECT_TRUE(workerRan);
  EXPECT_TRUE(HoldsBaton());
  EXPECT_FALSE(eventRan);
  worker->Join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(eventRan);
}

// Each shared_ptr leaves scope at the end of its loop pass, yet released stays 0 because a running
// worker keeps itself alive. JoinAllThreads waits for both workers and destroys them on the main
// thread.
TEST(SchedulerTest, WorkersKeepThemselvesAliveAndJoinAllThreadsWaitsForThem) {
  bool stop = false;
  int passes = 0;
  int released = 0;
  int releasedOnMain = 0;
  for (int i = 0; i < 2; ++i) {
    auto worker = std::make_shared<FnThread>(
        [&](FnThread&) {
          while (!stop) {
            ++passes;
            platform::Yield();
          }
        },
        [&] {
          ++released;
          releasedOnMain += IsMainThread() ? 1 : 0;
        });
    worker->Run();
  }
  const auto limit = Clock::now() + 10s;
  while (passes < 100 && Clock::now() < limit) platform::Yield();
  EXPECT_EQ(released, 0);
  stop = true;
  platform::JoinAllThreads();
  EXPECT_EQ(released, 2);
  EXPECT_EQ(releasedOnMain, 2);
}

// turns records a worker only when it differs from the last entry, so more than four entries, such
// as 1, 2, 1, 2, 1, means at least four hand-overs between the two workers.
TEST(SchedulerTest, WaitingWorkersTakeTurnsByTimeSlices) {
  QList<int> turns;  // who ran, once per turn
  const auto worker = [&](int who) {
    return [&turns, who](FnThread&) {
      // Bounded by turns, not by time, so a loaded machine only makes it slower; the deadline only
      // keeps a broken hand-over from looping for ever.
      const auto deadline = Clock::now() + testing_support::kHangLimit;
      while (turns.size() <= 4 && Clock::now() < deadline) {
        if (turns.isEmpty() || turns.back() != who) turns << who;
        platform::Yield();
      }
    };
  };
  auto a = Start(worker(1));
  auto b = Start(worker(2));
  a->Join();  // the main thread waits here without wanting the baton: only the time slice hands it on
  b->Join();
  EXPECT_GT(turns.size(), 4);
}

// A main-thread Yield gives the baton away only once its time slice is spent, not on every call.
// Over 100 ms the worker must gain some turns but fewer than one per hundred yields; for example,
// 5 hand-overs need more than 500 yields.
TEST(SchedulerTest, AMainThreadYieldHandsOverOnlyWhenItsSliceIsSpent) {
  // The worker counts its turns: each starts when the main thread hands the baton over.
  std::atomic<bool> stop{false};
  std::atomic<int> turns{0};
  auto worker = Start([&](FnThread&) {
    while (!stop) {
      ++turns;
      platform::Yield();
    }
  });
  // Waits for the worker's first turn, so the count taken below starts from a worker that is
  // already running.
  const auto limit = Clock::now() + 10s;
  while (turns == 0 && Clock::now() < limit) platform::Yield();
  ASSERT_GT(turns, 0);
  const int before = turns;
  long yields = 0;
  const auto end = Clock::now() + 100ms;
  while (Clock::now() < end) {
    platform::Yield();
    ++yields;
  }
  const int handovers = turns - before;
  EXPECT_GT(handovers, 0);  // the slices of 100 ms of yields were spent
  EXPECT_LT(handovers * 100L, yields) << handovers << " hand-overs in " << yields << " yields";
  stop = true;
  worker->Join();
}
