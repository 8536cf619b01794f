#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

// Cooperative threads. System code runs only while its thread holds the one baton; control passes only at
// Yield and at blocking waits, so system code shares data without locks. The main thread holds the baton
// inside every event handler and gives it up while the event loop waits for events.
//
// The main thread gives the baton up only where the event loop blocks (QEventLoop::exec, a modal dialog,
// processEvents with WaitForMoreEvents), in Join, Step and JoinAllThreads, in Yield and inside BatonRelease.
// A loop of non-blocking processEvents() calls never lets a worker run: call Yield in it as well.

// Called once on the main thread before anything else; the main thread then holds the baton. When a Qt
// application object exists, the event loop's waits are hooked so that the baton is given up there.
void InitScheduler();
bool IsMainThread();
// Whether the calling thread holds the baton now.
bool HoldsBaton();

namespace detail {
// Non-zero only when a yield may switch: the main thread wants the baton, the holder's time slice is spent
// while a worker waits for it, or a worker runs in step mode.
extern std::atomic<std::uint32_t> gYieldSignal;
void YieldSlow();
}  // namespace detail

// Lets a waiting thread run. Costs an atomic load unless it switches: the waiting workers watch the
// holder's time slice, so no yield reads the clock. On a worker it hands the baton over when the main
// thread wants it or when its time slice is spent while another worker waits. On the main thread it lets
// a waiting worker run up to its next yield once the main thread's slice is spent, and never processes
// events.
inline void Yield() {
  if (detail::gYieldSignal.load(std::memory_order_relaxed) != 0) [[unlikely]]
    detail::YieldSlow();
}

// Gives the baton up for the life of the object, for a blocking wait (a child process, a message on the
// main thread), and takes it back at the end.
class BatonRelease {
 public:
  BatonRelease();
  ~BatonRelease();
  BatonRelease(const BatonRelease&) = delete;
  BatonRelease& operator=(const BatonRelease&) = delete;

 private:
  bool released_ = false;
};

// Raised by a user-interface call made on a worker.
class ThreadAccessingUIException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};
// Throws ThreadAccessingUIException when called off the main thread.
void AssertMainThread(const char* what);

// Runs fn on the main thread, from its event loop; returns at once.
void RunOnMain(std::function<void()> fn);
// Runs fn on the main thread and waits for it to end; an exception from fn is thrown again to the caller.
// Called on the main thread it runs fn directly; on a worker it gives the baton up while it waits. Calls
// from workers are served one at a time, from the event loop or from a Join, Step or JoinAllThreads that
// the main thread is waiting in.
void RunOnMainAndWait(std::function<void()> fn);

// Whether the main thread is running a worker's call further down its stack (a message it shows, say): until
// that call returns, its worker can neither go on nor end. Main thread only.
bool ServingWorkerCall();
// Runs fn on the main thread once that call has returned, before its worker goes on; at once when none is
// being served.
void RunAfterWorkerCall(std::function<void()> fn);

// A cooperative worker thread. Create it with std::make_shared, then Run it; it keeps itself alive until
// its run event ends, so its starter need not hold it. It is released on the main thread.
class Thread : public std::enable_shared_from_this<Thread> {
 public:
  Thread() = default;
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread; its run event follows when the starter yields or waits. A thread runs once.
  void Run();
  bool IsRunning() const;
  // Ends the calling thread at once: nothing after the call runs. Only a thread may kill itself.
  [[noreturn]] void Kill();

  // For tests and for quitting: wait until the run event has ended; step mode ends here.
  void Join();
  // For tests: with step mode on (before Run), the worker stops at every yield until Step is called, and
  // before its run event. Step lets it run to its next yield and answers false once the run event has ended.
  void SetStepMode(bool on);
  bool Step();

 protected:
  virtual void Event_Run() = 0;
  // On the main thread, after the run event ended with an error. Shows the error by default.
  virtual void Event_Error(const QString& message);

 private:
  friend struct ThreadAccess;
  struct State;
  std::shared_ptr<State> state_;
};

// How a worker's error reaches the user; the dialog service installs its message box here, so that the
// scheduler needs no widgets. Without one, the error goes to the log.
void SetThreadErrorPresenter(void (*present)(const QString& message));

// Every worker that runs: ask them to end is the callers' affair; this waits for all of them (at quit).
void JoinAllThreads();
// Workers whose system thread has not been joined yet: those still running and those ended but not reaped.
std::size_t UnjoinedThreadCount();

}  // namespace platform
