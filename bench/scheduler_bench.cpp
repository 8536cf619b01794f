#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "BenchMain.h"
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

constexpr int kBatch = 1000;

// A worker's yield that keeps the baton, in ns, while `others` further workers wait for it: the decoder's
// case (it yields before every comparison). The worker times batches of yields; only the batches in which
// no other worker ran count towards ns_per_yield, the iteration time is every batch's.
void WorkerYields(benchmark::State& state, int others) {
  std::atomic<bool> done{false};
  std::atomic<long> otherTurns{0};
  std::vector<std::shared_ptr<Worker>> waiting;
  for (int i = 0; i < others; ++i) {
    waiting.push_back(std::make_shared<Worker>([&] {
      while (!done) {
        otherTurns.fetch_add(1, std::memory_order_relaxed);
        platform::Yield();
      }
    }));
    waiting.back()->Run();
  }
  double switchFreeNs = 0;
  long switchFreeYields = 0;
  auto worker = std::make_shared<Worker>([&] {
    for (auto _ : state) {
      const long seen = otherTurns.load(std::memory_order_relaxed);
      const auto start = Clock::now();
      for (int i = 0; i < kBatch; ++i) platform::Yield();
      const std::chrono::duration<double> spent = Clock::now() - start;
      state.SetIterationTime(spent.count());
      if (otherTurns.load(std::memory_order_relaxed) == seen) {
        switchFreeNs += spent.count() * 1e9;
        switchFreeYields += kBatch;
      }
    }
    done = true;
  });
  worker->Run();
  worker->Join();
  for (const auto& other : waiting) other->Join();
  state.counters["ns_per_yield"] = switchFreeYields > 0 ? switchFreeNs / static_cast<double>(switchFreeYields) : 0;
}

// The yardstick: nobody waits.
void BM_WorkerYieldAlone(benchmark::State& state) { WorkerYields(state, 0); }
BENCHMARK(BM_WorkerYieldAlone)->UseManualTime();

// Two workers runnable: the yielding one and one that waits for its slice to end.
void BM_WorkerYieldTwoRunnable(benchmark::State& state) {
  WorkerYields(state, 1);
  state.SetLabel("vs BM_WorkerYieldAlone");
}
BENCHMARK(BM_WorkerYieldTwoRunnable)->UseManualTime();

// A handler's loop on the main thread that yields per element, 50,000 elements (goal: under 5 ms with a
// worker alive); the yardstick is the same loop with no worker.
void BM_MainThreadYieldLoop(benchmark::State& state) {
  std::atomic<bool> stop{false};
  std::shared_ptr<Worker> worker;
  if (state.range(0) != 0) {
    worker = std::make_shared<Worker>([&stop] {
      while (!stop) platform::Yield();
    });
    worker->Run();
  }
  for (auto _ : state) {
    for (int i = 0; i < 50000; ++i) {
      benchmark::DoNotOptimize(i);
      platform::Yield();
    }
  }
  stop = true;
  if (worker) {
    worker->Join();
    state.SetLabel("vs BM_MainThreadYieldLoop/worker:0");
  }
}
BENCHMARK(BM_MainThreadYieldLoop)->ArgName("worker")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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

int main(int argc, char** argv) { return bench_main::RunBenchmarks(argc, argv); }
