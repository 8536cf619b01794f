#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "platform/system/Scheduler.h"
#include "support/Sandbox.h"

namespace bench_main {

// Gives the process a home and a temporary folder of its own for the rest of its life, once: whatever the
// program or Qt writes without being asked (settings, a font cache, a Trash) and every fixture folder made
// without a home of its own stay in it. Call it first in main, before the application is made.
inline void EnterOwnHome() { static const testing_support::ProcessHome home(QStringLiteral("tavon-bench"), true); }

// A home of one benchmark's own.
class Home : public testing_support::HomeFolder {
 public:
  Home() : HomeFolder(QStringLiteral("tavon-bench-home")) {}
};

// Counts the work a run did under the name. A run that found nothing measured nothing: it fails, whatever its
// time says.
inline void CountWork(benchmark::State& state, const char* name, double count) {
  state.counters[name] = count;
  if (count <= 0) state.SkipWithError((std::string("the run found nothing: ") + name + " is 0").c_str());
}

// The work that each run of one side of a comparison found: the fewest and the most of any run (0 before any).
class Found {
 public:
  void Add(double count) {
    fewest_ = runs_ == 0 ? count : std::min(fewest_, count);
    most_ = runs_ == 0 ? count : std::max(most_, count);
    ++runs_;
  }
  double Fewest() const { return fewest_; }
  double Most() const { return most_; }
  std::string Text() const {
    const auto whole = [](double value) { return std::to_string(static_cast<long long>(value)); };
    return fewest_ == most_ ? whole(fewest_) : whole(fewest_) + " to " + whole(most_);
  }

 private:
  double fewest_ = 0;
  double most_ = 0;
  int runs_ = 0;
};

// Counts the work of a figure and of its yardstick, which do the same work on fixtures that differ in one
// respect: every run of either must find the same, or the two measured different work and the run fails.
inline void CountWork(benchmark::State& state, const char* name, const Found& figure, const Found& yardstick) {
  CountWork(state, name, figure.Fewest());
  state.counters[std::string(name) + ".vs"] = yardstick.Fewest();
  if (figure.Fewest() > 0 && (figure.Text() != yardstick.Text() || figure.Fewest() != figure.Most())) {
    state.SkipWithError((std::string("the figure and its yardstick did different work: ") + name + " " + figure.Text() +
                         " against " + yardstick.Text())
                            .c_str());
  }
}

// Writes a file of a fixture, with the folders above it.
inline void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
}

// A folder of the fixture's home under Documents, made with the folders above it; answers its path's bytes, as
// the preference files store it.
inline QByteArray DocumentFolder(const QString& home, const char* name) {
  const QString path = home + QStringLiteral("/Documents/") + QString::fromUtf8(name);
  QDir().mkpath(path);
  return QFile::encodeName(path);
}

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
  EnterOwnHome();
  platform::InitScheduler();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// What scripts/bench_report.py prints beside a figure. The benchmark's time is its figure; a counter whose name
// ends in a unit (_ms, _ns, _MB) is one too. Beside a figure X stand, when the benchmark sets them: "X.vs", its
// yardstick measured in the same run; "X.ratio", the ratio measured in the run (else X over X.vs); "X.goal",
// the most X may be; "X.ratio.goal", the most the ratio may be. The time's counters are in seconds.
inline void SetGoal(benchmark::State& state, const char* figure, double most) {
  state.counters[std::string(figure) + ".goal"] = most;
}
inline void SetRatioGoal(benchmark::State& state, const char* figure, double most) {
  state.counters[std::string(figure) + ".ratio.goal"] = most;
}

// Measures a figure and its yardstick alternately, one of each in every iteration and the figure first (so that
// the first pass's memory is the figure's own), so that the load of a shared machine weighs on both alike. Each
// body does its work and answers the seconds it measured, which leaves its own preparation out. The iteration
// time is the figure's (register the benchmark with UseManualTime); the yardstick's mean and the ratio of the
// totals go to "time.vs" and "time.ratio".
template <typename Figure, typename Yardstick>
void MeasureAlternately(benchmark::State& state, Figure&& figure, Yardstick&& yardstick) {
  double figureTotal = 0;
  double yardstickTotal = 0;
  for (auto _ : state) {
    const double took = figure();
    figureTotal += took;
    state.SetIterationTime(took);
    yardstickTotal += yardstick();
  }
  if (state.iterations() == 0 || yardstickTotal <= 0) return;
  state.counters["time.vs"] = yardstickTotal / static_cast<double>(state.iterations());
  state.counters["time.ratio"] = figureTotal / yardstickTotal;
}

}  // namespace bench_main
