// Placeholder until the baton scheduler lands: threads run freely, yields do nothing.
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <future>
#include <thread>

namespace platform {

namespace {
// Set by InitScheduler. Until then it holds no thread's id, so IsMainThread answers false on every
// thread.
std::thread::id g_mainThread;
}

struct Thread::State {
  std::thread thread;
  bool running = false;
};

void InitScheduler() { g_mainThread = std::this_thread::get_id(); }
bool IsMainThread() { return std::this_thread::get_id() == g_mainThread; }
void Yield() {}
BatonRelease::BatonRelease() = default;
BatonRelease::~BatonRelease() = default;

void AssertMainThread(const char* what) {
  if (!IsMainThread()) throw ThreadAccessingUIException(what);
}

void RunOnMain(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void RunOnMainAndWait(std::function<void()> fn) {
  // On the main thread fn runs directly, because a blocking queued call from the main thread to
  // itself would wait forever.
  if (IsMainThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::BlockingQueuedConnection);
}

Thread::~Thread() {
  // The worker's lambda may hold the last reference, so this can run on the worker itself, where
  // joining would wait forever. Detaching lets the joinable std::thread be destroyed without
  // ending the process.
  if (state_ && state_->thread.joinable()) state_->thread.detach();
}

void Thread::Run() {
  state_ = std::make_shared<State>();
  state_->running = true;
  auto self = shared_from_this();
  // The captured pointer keeps the object alive until Event_Run returns.
  state_->thread = std::thread([self] {
    self->Event_Run();
    self->state_->running = false;
  });
}

bool Thread::IsRunning() const { return state_ && state_->running; }
void Thread::Kill() { throw std::runtime_error("killed"); }
void Thread::Join() {
  if (state_ && state_->thread.joinable()) state_->thread.join();
}
void Thread::SetStepMode(bool) {}
bool Thread::Step() { return false; }
void Thread::Event_Error(const QString&) {}
void JoinAllThreads() {}

}  // namespace platform
