#include "platform/system/Scheduler.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

namespace detail {
constinit std::atomic<std::uint32_t> gYieldSignal{0};
}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;
// Long enough that switches between workers stay rare next to their work, short enough that both advance.
constexpr auto kTimeSlice = std::chrono::milliseconds(4);

constexpr std::uint32_t kMainWants = 1;
constexpr std::uint32_t kSliceSpent = 1u << 1;  // the holder's slice is spent while a worker waits
constexpr std::uint32_t kStepUnit = 1u << 2;    // the other bits: workers that run in step mode

// One thread's part in the scheduling. holds belongs to the thread itself; the rest is guarded by the
// scheduler's mutex, except step, which its worker also reads on the fast road of a yield.
struct Context {
  bool holds = false;
  std::atomic<bool> step{false};
  int permits = 0;
  bool parked = false;
  bool ended = false;
};

// Thrown by Kill. It is no std::exception, so no handler of the system takes it for an error.
struct ThreadKilled {};

struct MainCall {
  std::function<void()> fn;
  std::exception_ptr error;
  bool done = false;
};

struct Scheduler {
  std::mutex mutex;
  // Every change is announced to all waiters: there are only a few threads, each checks its own condition.
  std::condition_variable changed;
  Context main;
  std::atomic<bool> initialised{false};
  const Context* holder = nullptr;  // no holder means nobody waits either: the baton is handed on directly
  // The holder's time slice. The waiting workers watch it, so that the holder's yields need not read the
  // clock: the first waiter to wake after it ends marks it spent.
  Clock::time_point sliceEnd;
  bool sliceSpent = false;
  bool mainWaiting = false;
  std::deque<Context*> waiting;
  std::uint32_t steppers = 0;
  std::vector<std::shared_ptr<Thread>> running;
  std::vector<std::shared_ptr<Thread>> finished;  // released on the main thread, after their join
  MainCall* call = nullptr;
  std::mutex callSerial;  // a worker's call to the main thread waits for the one before it
};

// Never destroyed: a worker may still be leaving when the process ends.
Scheduler& S() {
  static Scheduler& s = *new Scheduler;
  return s;
}

thread_local Context* tContext = nullptr;

void Publish(Scheduler& s) {
  detail::gYieldSignal.store(
      (s.mainWaiting ? kMainWants : 0) + (s.sliceSpent ? kSliceSpent : 0) + s.steppers * kStepUnit,
      std::memory_order_relaxed);
}

void StartSlice(Scheduler& s, const Context* holder) {
  s.holder = holder;
  s.sliceEnd = Clock::now() + kTimeSlice;
  s.sliceSpent = false;
}

// The main thread comes before the workers; the workers take turns in the order they asked.
void Pass(Context* ctx) {
  Scheduler& s = S();
  ctx->holds = false;
  if (s.mainWaiting) {
    s.mainWaiting = false;
    StartSlice(s, &s.main);
  } else if (!s.waiting.empty()) {
    StartSlice(s, s.waiting.front());
    s.waiting.pop_front();
  } else {
    s.holder = nullptr;
    s.sliceSpent = false;
  }
  Publish(s);
  if (s.holder != nullptr) s.changed.notify_all();
}

void Take(std::unique_lock<std::mutex>& lock, Context* ctx) {
  Scheduler& s = S();
  if (s.holder == nullptr) {
    StartSlice(s, ctx);
  } else if (ctx == &s.main) {
    s.mainWaiting = true;
    Publish(s);
    s.changed.wait(lock, [&] { return s.holder == ctx; });
  } else {
    s.waiting.push_back(ctx);
    Publish(s);
    while (s.holder != ctx) {
      if (!s.sliceSpent && Clock::now() >= s.sliceEnd) {
        s.sliceSpent = true;
        Publish(s);
      }
      // Every hand-over is announced, so a new slice's end is seen in time.
      if (s.sliceSpent) {
        s.changed.wait(lock);
      } else {
        s.changed.wait_until(lock, s.sliceEnd);
      }
    }
  }
  ctx->holds = true;
}

// A worker in step mode waits here, without the baton, for the next Step.
void Park(std::unique_lock<std::mutex>& lock, Context* ctx) {
  Scheduler& s = S();
  ctx->parked = true;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return ctx->permits > 0 || !ctx->step.load(std::memory_order_relaxed); });
  if (ctx->permits > 0) --ctx->permits;
  ctx->parked = false;
}

void EndStepMode(Context& ctx) {
  Scheduler& s = S();
  if (!ctx.step.load(std::memory_order_relaxed)) return;
  ctx.step.store(false, std::memory_order_relaxed);
  if (!ctx.ended) --s.steppers;
  Publish(s);
  s.changed.notify_all();
}

// Main thread only.
int gServingDepth = 0;
std::vector<std::function<void()>> gAfterCall;

// Once no worker's call is being served any more; the main thread still holds the baton, so the worker
// whose call just returned has not gone on yet.
void RunAfterCalls() {
  if (gServingDepth > 0) return;
  for (const auto& fn : std::exchange(gAfterCall, {})) fn();
}

void RunCall(MainCall* call) {
  ++gServingDepth;
  try {
    call->fn();
  } catch (...) {
    call->error = std::current_exception();
  }
  --gServingDepth;
}

// Serves the worker's pending call while the main thread waits in Join, Step or JoinAllThreads.
void ServeCall(std::unique_lock<std::mutex>& lock) {
  Scheduler& s = S();
  MainCall* call = std::exchange(s.call, nullptr);
  Take(lock, &s.main);
  lock.unlock();
  RunCall(call);
  lock.lock();
  call->done = true;
  s.changed.notify_all();
  if (!gAfterCall.empty()) {
    lock.unlock();
    RunAfterCalls();
    lock.lock();
  }
  if (s.main.holds) Pass(&s.main);
}

void ServeCallFromEventLoop() {
  Scheduler& s = S();
  std::unique_lock lock(s.mutex);
  MainCall* call = std::exchange(s.call, nullptr);
  if (call == nullptr) return;
  lock.unlock();
  RunCall(call);
  lock.lock();
  call->done = true;
  s.changed.notify_all();
  lock.unlock();
  RunAfterCalls();
}

// Waits without the baton until done() holds. The main thread serves the workers' calls meanwhile: a worker
// that waits for one could not end otherwise.
template <typename Done>
void WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
  Scheduler& s = S();
  Context* ctx = tContext;
  const bool had = ctx != nullptr && ctx->holds;
  if (had) Pass(ctx);
  if (ctx == &s.main) {
    for (;;) {
      s.changed.wait(lock, [&] { return done() || s.call != nullptr; });
      if (done()) break;
      ServeCall(lock);
    }
  } else {
    s.changed.wait(lock, done);
  }
  if (had) Take(lock, ctx);
}

void TakeForMain() {
  Scheduler& s = S();
  if (tContext != &s.main || s.main.holds) return;
  std::unique_lock lock(s.mutex);
  Take(lock, &s.main);
}

void ReleaseForMain() {
  Scheduler& s = S();
  if (tContext != &s.main || !s.main.holds) return;
  std::lock_guard lock(s.mutex);
  Pass(&s.main);
}

// Runs before every event that Qt delivers: whatever dispatcher is in use and whether or not it announced its
// wake-up, a handler on the main thread runs with the baton.
bool BeforeEvent(void**) {
  TakeForMain();
  return false;
}

}  // namespace

struct Thread::State {
  Context ctx;
  std::atomic<bool> running{false};
  bool started = false;
  std::thread thread;
};

struct ThreadAccess {
  static void Main(Thread* t, Thread::State* st) {
    Scheduler& s = S();
    tContext = &st->ctx;
    {
      std::unique_lock lock(s.mutex);
      if (st->ctx.step.load(std::memory_order_relaxed)) Park(lock, &st->ctx);
      Take(lock, &st->ctx);
    }
    try {
      t->Event_Run();
    } catch (const ThreadKilled&) {
    } catch (const std::exception& e) {
      ReportError(t, QString::fromUtf8(e.what()));
    } catch (...) {
      ReportError(t, QStringLiteral("An unknown error ended a worker thread."));
    }
    Finish(t, st);
    tContext = nullptr;
  }

  static void ReportError(Thread* t, const QString& message) {
    RunOnMain([self = t->shared_from_this(), message] { self->Event_Error(message); });
  }

  static void Finish(Thread* t, Thread::State* st) {
    Scheduler& s = S();
    {
      std::lock_guard lock(s.mutex);
      if (st->ctx.holds) Pass(&st->ctx);
      if (st->ctx.step.load(std::memory_order_relaxed)) --s.steppers;
      st->ctx.ended = true;
      st->running.store(false);
      const auto it = std::find_if(s.running.begin(), s.running.end(), [&](const auto& p) { return p.get() == t; });
      if (it != s.running.end()) {
        s.finished.push_back(std::move(*it));
        s.running.erase(it);
      }
      Publish(s);
      s.changed.notify_all();
    }
    RunOnMain([] { Reap(); });
  }

  // Joins the finished workers' threads and drops their last references here, on the main thread.
  static void Reap() {
    std::vector<std::shared_ptr<Thread>> done;
    {
      std::lock_guard lock(S().mutex);
      done.swap(S().finished);
    }
    for (const auto& t : done) {
      if (t->state_->thread.joinable()) t->state_->thread.join();
    }
  }

  static void JoinAll() {
    Scheduler& s = S();
    {
      std::unique_lock lock(s.mutex);
      for (const auto& t : s.running) EndStepMode(t->state_->ctx);
      WaitUntil(lock, [&] { return s.running.empty(); });
    }
    if (IsMainThread()) Reap();
  }
};

void detail::YieldSlow() {
  Context* ctx = tContext;
  if (ctx == nullptr || !ctx->holds) return;
  Scheduler& s = S();
  const std::uint32_t signal = gYieldSignal.load(std::memory_order_relaxed);
  const bool stepping = ctx->step.load(std::memory_order_relaxed);
  // Only a stepping worker stops at every yield; everyone else only when the main thread wants the baton
  // or the slice is spent.
  if (!stepping && (signal & (kMainWants | kSliceSpent)) == 0) return;
  std::unique_lock lock(s.mutex);
  if (stepping) {
    Pass(ctx);
    Park(lock, ctx);
  } else if (s.waiting.empty() && !s.mainWaiting) {
    return;
  } else {
    Pass(ctx);
  }
  Take(lock, ctx);
}

void InitScheduler() {
  Scheduler& s = S();
  if (tContext == &s.main) return;
  {
    std::unique_lock lock(s.mutex);
    s.initialised = true;
    tContext = &s.main;
    Take(lock, &s.main);
  }
  QInternal::registerCallback(QInternal::EventNotifyCallback, &BeforeEvent);
  if (QCoreApplication::instance() == nullptr) return;
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    // Nested event loops (a modal dialog inside a handler) emit these too: both only act on a change.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, &ReleaseForMain,
                     Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher, &TakeForMain, Qt::DirectConnection);
  }
}

bool IsMainThread() {
  if (tContext != nullptr) return tContext == &S().main;
  // Before the scheduler starts, the process's first thread is the main thread.
  return !S().initialised && ::syscall(SYS_gettid) == ::getpid();
}

bool ServingWorkerCall() { return gServingDepth > 0; }

void RunAfterWorkerCall(std::function<void()> fn) {
  AssertMainThread("RunAfterWorkerCall");
  if (gServingDepth == 0) {
    fn();
    return;
  }
  gAfterCall.push_back(std::move(fn));
}

bool HoldsBaton() { return tContext != nullptr && tContext->holds; }

BatonRelease::BatonRelease() {
  Context* ctx = tContext;
  if (ctx == nullptr || !ctx->holds) return;
  std::lock_guard lock(S().mutex);
  Pass(ctx);
  released_ = true;
}

BatonRelease::~BatonRelease() {
  Context* ctx = tContext;
  // On the main thread a nested event loop inside the wait may have taken the baton back already.
  if (!released_ || ctx->holds) return;
  std::unique_lock lock(S().mutex);
  Take(lock, ctx);
}

void AssertMainThread(const char* what) {
  if (!IsMainThread()) throw ThreadAccessingUIException(std::string("user-interface call on a worker thread: ") + what);
}

void RunOnMain(std::function<void()> fn) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  }
}

void RunOnMainAndWait(std::function<void()> fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  Scheduler& s = S();
  BatonRelease release;
  std::lock_guard serial(s.callSerial);
  MainCall call{std::move(fn), nullptr, false};
  {
    std::lock_guard lock(s.mutex);
    s.call = &call;
    s.changed.notify_all();
  }
  RunOnMain(&ServeCallFromEventLoop);
  {
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

Thread::~Thread() {
  if (!state_ || !state_->thread.joinable()) return;
  if (state_->thread.get_id() == std::this_thread::get_id()) {
    state_->thread.detach();
  } else {
    state_->thread.join();
  }
}

void Thread::Run() {
  if (!state_) state_ = std::make_shared<State>();
  if (state_->started) throw std::logic_error("a thread runs only once");
  std::shared_ptr<Thread> self = shared_from_this();
  Scheduler& s = S();
  State* st = state_.get();
  {
    std::lock_guard lock(s.mutex);
    s.running.push_back(self);
    try {
      st->thread = std::thread([this, st] { ThreadAccess::Main(this, st); });
    } catch (...) {
      s.running.pop_back();
      throw;
    }
    st->started = true;
    st->running.store(true);
    if (st->ctx.step.load(std::memory_order_relaxed)) {
      ++s.steppers;
      Publish(s);
    }
  }
  if (IsMainThread()) ThreadAccess::Reap();
}

bool Thread::IsRunning() const { return state_ && state_->running.load(); }

void Thread::Kill() {
  if (!state_ || tContext != &state_->ctx) throw std::logic_error("only a thread may kill itself");
  throw ThreadKilled{};
}

void Thread::Join() {
  if (!state_ || !state_->started) return;
  if (tContext == &state_->ctx) throw std::logic_error("a thread cannot join itself");
  Scheduler& s = S();
  {
    std::unique_lock lock(s.mutex);
    EndStepMode(state_->ctx);
    WaitUntil(lock, [&] { return state_->ctx.ended; });
  }
  if (IsMainThread()) ThreadAccess::Reap();
}

void Thread::SetStepMode(bool on) {
  if (!state_) state_ = std::make_shared<State>();
  if (state_->started) throw std::logic_error("step mode is set before the thread runs");
  state_->ctx.step.store(on, std::memory_order_relaxed);
}

bool Thread::Step() {
  if (!state_ || !state_->started) throw std::logic_error("Step before Run");
  Context& ctx = state_->ctx;
  if (!ctx.step.load(std::memory_order_relaxed)) {
    Join();
    return false;
  }
  Scheduler& s = S();
  bool ended = false;
  {
    std::unique_lock lock(s.mutex);
    if (!ctx.ended) {
      ++ctx.permits;
      s.changed.notify_all();
      WaitUntil(lock, [&] { return ctx.ended || (ctx.parked && ctx.permits == 0); });
    }
    ended = ctx.ended;
  }
  if (ended && IsMainThread()) ThreadAccess::Reap();
  return !ended;
}

namespace {
void (*gErrorPresenter)(const QString&) = nullptr;
}

void SetThreadErrorPresenter(void (*present)(const QString& message)) { gErrorPresenter = present; }

void Thread::Event_Error(const QString& message) {
  if (gErrorPresenter != nullptr)
    gErrorPresenter(message);
  else
    qWarning("%s", qPrintable(message));
}

void JoinAllThreads() { ThreadAccess::JoinAll(); }

std::size_t UnjoinedThreadCount() {
  std::lock_guard lock(S().mutex);
  return S().running.size() + S().finished.size();
}

}  // namespace platform
