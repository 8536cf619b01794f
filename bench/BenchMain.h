#pragma once

#include <benchmark/benchmark.h>

#include "platform/system/Scheduler.h"

namespace bench_main {

// Starts the scheduler on the calling thread, which becomes the main thread, and runs the benchmarks
// that the command line selects.
inline int RunBenchmarks(int argc, char** argv) {
  platform::InitScheduler();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_main
