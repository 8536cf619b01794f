#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

// Cooperative threads. System code runs only while its thread holds the one baton; control passes only at
// Yield and at blocking waits, so system code shares data without locks. The main thread holds the baton
// inside every event handler and gives it up while the event loop waits for events.

// Called once on the main thread before anything else; the main thread then holds the baton. When a Qt
// application object exists, the event loop's waits are hooked so that the baton is given up there.
void InitScheduler();
bool IsMainThread();

// Lets a waiting thread run. Costs an atomic load when nobody waits. On the main thread it lets waiting
// workers run and never processes events.
void Yield();

// Gives the baton up for the life of the object, for a blocking wait (a child process, a message on the
// main thread), and takes it back at the end.
class BatonRelease {
 public:
  BatonRelease();
  ~BatonRelease();
  BatonRelease(const BatonRelease&) = delete;
  BatonRelease& operator=(const BatonRelease&) = delete;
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
// Runs fn on the main thread and waits for it to end. Called on the main thread it runs fn directly; on a
// worker it gives the baton up while it waits. Calls from workers are served one at a time.
void RunOnMainAndWait(std::function<void()> fn);

// A cooperative worker thread. Create it with std::make_shared, then Run it; it keeps itself alive until
// its run event ends, so its starter need not hold it.
class Thread : public std::enable_shared_from_this<Thread> {
 public:
  Thread() = default;
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Starts the thread; its run event follows when the starter yields or waits.
  void Run();
  bool IsRunning() const;
  // Ends the calling thread at once: nothing after the call runs. Only a thread may kill itself.
  [[noreturn]] void Kill();

  // For tests and for quitting, on the main thread: wait until the run event has ended.
  void Join();
  // For tests: with step mode on (before Run), the worker stops at every yield until Step is called.
  // Step lets it run to its next yield and answers false once the run event has ended.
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

// Every worker that runs: ask them to end is the callers' affair; this waits for all of them (at quit).
void JoinAllThreads();

}  // namespace platform
