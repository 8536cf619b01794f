#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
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

// A worker that yields in a loop and can be parked: it then waits outside the baton, as if it were not there,
// until it is let go. Park and Unpark are called by the baton's holder and return once the spinner has heard.
class Spinner {
 public:
  Spinner() : worker_(std::make_shared<Worker>([this] { Loop(); })) { worker_->Run(); }
  ~Spinner() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    worker_->Join();
  }
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;

  void Park() {
    park_ = true;
    while (!parked_) platform::Yield();
  }
  void Unpark() {
    const long seen = turns_;
    {
      const std::lock_guard lock(mutex_);
      park_ = false;
    }
    wake_.notify_all();
    while (turns_ == seen) platform::Yield();
  }
  // How many times it has yielded.
  long Turns() const { return turns_; }

 private:
  void Loop() {
    while (!done_) {
      if (park_) {
        parked_ = true;
        {
          const platform::BatonRelease release;
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return !park_ || done_; });
        }
        parked_ = false;
      } else {
        turns_.fetch_add(1, std::memory_order_relaxed);
        platform::Yield();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> park_{false};
  std::atomic<bool> parked_{false};
  std::atomic<bool> done_{false};
  std::atomic<long> turns_{0};
  std::shared_ptr<Worker> worker_;
};

constexpr int kBatch = 1000;
// Batches per measurement: long enough for several time slices, so that the other worker's turns weigh as they
// do in a long run; each measurement answers the mean seconds per batch.
constexpr int kBatches = 10000;

// A worker's yield that keeps the baton, while a second worker waits for it: the decoder's case (it yields before
// every comparison). The yardstick is the same yields with the second worker parked, so that nobody waits. The
// worker times batches of yields; only the batches in which the other worker did not run count towards
// switch_free_yield_ns, the time is every batch's.
void BM_WorkerYieldTwoRunnable(benchmark::State& state) {
  Spinner other;
  double switchFreeNs[2] = {0, 0};  // runnable, parked
  long switchFreeYields[2] = {0, 0};
  const auto batches = [&](bool parked) {
    if (parked) {
      other.Park();
    } else {
      other.Unpark();
    }
    double total = 0;
    for (int b = 0; b < kBatches; ++b) {
      const long seen = other.Turns();
      const double took = bench_main::Seconds([] {
        for (int i = 0; i < kBatch; ++i) platform::Yield();
      });
      total += took;
      if (other.Turns() == seen) {
        switchFreeNs[parked] += took * 1e9;
        switchFreeYields[parked] += kBatch;
      }
    }
    return total / kBatches;
  };
  auto worker = std::make_shared<Worker>([&] {
    bench_main::MeasureAlternately(
        state, [&] { return batches(false); }, [&] { return batches(true); });
  });
  worker->Run();
  worker->Join();
  const auto perYield = [&](int i) {
    return switchFreeYields[i] > 0 ? switchFreeNs[i] / static_cast<double>(switchFreeYields[i]) : 0;
  };
  state.counters["switch_free_yield_ns"] = perYield(0);
  state.counters["switch_free_yield_ns.vs"] = perYield(1);
  // A figure with no batch behind it is no figure.
  if (switchFreeYields[0] == 0 || switchFreeYields[1] == 0) state.SkipWithError("no batch ran without a switch");
}
BENCHMARK(BM_WorkerYieldTwoRunnable)->UseManualTime()->Iterations(20);

// A handler's loop on the main thread that yields per element, 50,000 elements (goal: under 5 ms with a
// worker alive); the yardstick is the same loop with the worker parked, as if there were none. Each measurement
// runs the loop 200 times, over several time slices, and answers the mean.
void BM_MainThreadYieldLoop(benchmark::State& state) {
  constexpr int kLoops = 200;
  Spinner worker;
  const auto loops = [&](bool parked) {
    if (parked) {
      worker.Park();
    } else {
      worker.Unpark();
    }
    return bench_main::Seconds([] {
             for (int loop = 0; loop < kLoops; ++loop) {
               for (int i = 0; i < 50000; ++i) {
                 benchmark::DoNotOptimize(i);
                 platform::Yield();
               }
             }
           }) /
           kLoops;
  };
  bench_main::MeasureAlternately(
      state, [&] { return loops(false); }, [&] { return loops(true); });
  bench_main::SetGoal(state, "time", 0.005);
}
BENCHMARK(BM_MainThreadYieldLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// How long the main thread, wanting the baton, waits for a busy worker that yields between small pieces
// of work (state.range(0) steps of arithmetic each). It has neither yardstick nor goal.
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
