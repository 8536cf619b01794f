#include "platform/ui/Timer.h"

#include <QTimer>
#include <atomic>
#include <exception>

#include "platform/system/Scheduler.h"
#include "platform/ui/Application.h"

namespace platform {

struct Timer::Shared {
  Timer* owner = nullptr;
  QTimer* timer = nullptr;  // main thread only; none once the owner is gone
  std::atomic<int> mode{static_cast<int>(TimerMode::Off)};
  std::function<void(Timer*)> handler;

  void Apply(TimerMode wanted) {
    if (timer == nullptr) return;
    switch (wanted) {
      case TimerMode::Off:
        timer->stop();
        break;
      case TimerMode::Single:
      case TimerMode::Multiple:
        timer->setSingleShot(wanted == TimerMode::Single);
        timer->start();
        break;
    }
  }

  void Fire() {
    if (timer != nullptr && timer->isSingleShot()) mode.store(static_cast<int>(TimerMode::Off));
    if (!handler || owner == nullptr) return;
    const std::function<void(Timer*)> run = handler;
    try {
      run(owner);
    } catch (const std::exception& error) {
      Application::ReportUnhandledError(QString::fromUtf8(error.what()));
    }
  }
};

Timer::Timer(int periodMs) : shared_(std::make_shared<Shared>()) {
  AssertMainThread("Timer");
  shared_->owner = this;
  shared_->timer = new QTimer();
  shared_->timer->setInterval(periodMs);
  QObject::connect(shared_->timer, &QTimer::timeout, shared_->timer, [weak = std::weak_ptr<Shared>(shared_)] {
    // Held for the handler's run: a handler may drop the window that owns this timer.
    if (const auto shared = weak.lock()) shared->Fire();
  });
}

Timer::~Timer() {
  // The handler that drops this timer may be running inside the timer's own signal.
  shared_->timer->stop();
  shared_->timer->deleteLater();
  shared_->timer = nullptr;
  shared_->owner = nullptr;
}

int Timer::Period() const {
  AssertMainThread("Timer::Period");
  return shared_->timer->interval();
}

void Timer::SetPeriod(int periodMs) {
  AssertMainThread("Timer::SetPeriod");
  shared_->timer->setInterval(periodMs);
}

TimerMode Timer::Mode() const { return static_cast<TimerMode>(shared_->mode.load()); }

void Timer::SetMode(TimerMode mode) {
  shared_->mode.store(static_cast<int>(mode));
  if (IsMainThread()) {
    shared_->Apply(mode);
    return;
  }
  // The timer belongs to the main thread: it is started from there, and not at all once it is gone.
  RunOnMain([weak = std::weak_ptr<Shared>(shared_), mode] {
    if (const auto shared = weak.lock()) shared->Apply(mode);
  });
}

void Timer::OnAction(std::function<void(Timer*)> handler) {
  AssertMainThread("Timer::OnAction");
  shared_->handler = std::move(handler);
}

}  // namespace platform
