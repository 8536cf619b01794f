#pragma once

#include <functional>
#include <memory>

#include "platform/system/Scheduler.h"

namespace testing_support {

// A worker whose run event is a function the test gives.
class FunctionThread : public platform::Thread {
 public:
  explicit FunctionThread(std::function<void()> body) : body_(std::move(body)) {}

 protected:
  void Event_Run() override { body_(); }

 private:
  std::function<void()> body_;
};

// How many times fn yields: a worker in step mode stops at each yield, so the steps count them (less the
// steps that a worker doing nothing takes).
int YieldsOf(std::function<void()> fn);

}  // namespace testing_support
