#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/system/Scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

class Worker : public platform::Thread {
 public:
  explicit Worker(std::function<void()> body) : body_(std::move(body)) {}

 protected:
  void Event_Run() override { body_(); }

 private:
  std::function<void()> body_;
};

// The decoder's case: a worker holds the baton, nobody waits, and it yields before every comparison.
void BM_YieldWithoutSwitch(benchmark::State& state) {
  auto worker = std::make_shared<Worker>([&state] {
    for (auto _ : state) platform::Yield();
  });
  worker->Run();
  worker->Join();
}
BENCHMARK(BM_YieldWithoutSwitch);

// The same while a second worker waits: the yield also reads the clock, and hands over once its slice is
// spent. The figure is the yielding thread's own time per yield, switches included.
void BM_YieldWhileAnotherWorkerWaits(benchmark::State& state) {
  bool done = false;
  auto other = std::make_shared<Worker>([&done] {
    while (!done) platform::Yield();
  });
  auto worker = std::make_shared<Worker>([&state, &done] {
    for (auto _ : state) platform::Yield();
    done = true;
  });
  other->Run();
  worker->Run();
  worker->Join();
  other->Join();
}
BENCHMARK(BM_YieldWhileAnotherWorkerWaits);

// How long the main thread, wanting the baton, waits for a busy worker that yields between small pieces
// of work (state.range(0) steps of arithmetic each).
void BM_MainTakesTheBatonFromABusyWorker(benchmark::State& state) {
  bool stop = false;
  const auto steps = state.range(0);
  auto worker = std::make_shared<Worker>([&stop, steps] {
    unsigned x = 1;
    while (!stop) {
      for (int64_t i = 0; i < steps; ++i) x = x * 1664525u + 1013904223u;
      benchmark::DoNotOptimize(x);
      platform::Yield();
    }
  });
  worker->Run();
  for (auto _ : state) {
    Clock::time_point wanted;
    {
      platform::BatonRelease release;  // the worker takes the baton here
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      wanted = Clock::now();
    }  // and the main thread wants it back here
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - wanted).count());
  }
  stop = true;
  worker->Join();
}
BENCHMARK(BM_MainTakesTheBatonFromABusyWorker)->Arg(64)->Arg(4096)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  platform::InitScheduler();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
