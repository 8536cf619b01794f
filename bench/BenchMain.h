#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/system/Scheduler.h"

namespace bench_main {

inline double Seconds(const std::function<void()>& fn) {
  const auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// From here on, the process's peak memory (VmHWM) counts from what it holds now.
inline void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// A figure of the process's status file, such as "VmRSS:" or "VmHWM:", in MB.
inline double StatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  }
  return 0;
}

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
