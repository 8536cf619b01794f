/*
 * Counts a function's yields by stepping it in a step-mode worker and subtracting the steps an
 * empty worker takes.
 */
#include "support/Workers.h"

namespace testing_support {

namespace {
int StepsOf(std::function<void()> fn) {
  auto worker = std::make_shared<FunctionThread>(std::move(fn));
  worker->SetStepMode(true);
  worker->Run();
  int steps = 0;
  while (worker->Step()) ++steps;
  return steps;
}
}  // namespace

int YieldsOf(std::function<void()> fn) {
  return StepsOf(std::move(fn)) - StepsOf([] {});
}

}  // namespace testing_support
