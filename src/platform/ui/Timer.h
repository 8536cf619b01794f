#pragma once

#include <functional>
#include <memory>

namespace platform {

enum class TimerMode { Off = 0, Single = 1, Multiple = 2 };

// A timer of a window. It fires on the main thread, one period after its mode was set to fire; in the
// single mode it fires once and turns itself off. Made, given its period and its handler on the main
// thread; its mode may be set from any thread, and a worker's setting takes effect from the main thread's
// event loop, so a worker can hand the end of its run back through it.
class Timer {
 public:
  explicit Timer(int periodMs = 1000);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Period() const;
  void SetPeriod(int periodMs);

  TimerMode Mode() const;
  void SetMode(TimerMode mode);

  void OnAction(std::function<void(Timer*)> handler);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
