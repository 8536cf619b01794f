// Registering the items of one automatic collection with the main window: 2,000 and 8,000 items, each
// registration tested against the removal guard and the items registered before it (goals: under 50 ms for
// 2,000 items, and 4 times the items at most 5 times the time). Each pass is a new run on a new window, so
// the run's guard is built inside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"

namespace {

std::map<int, std::vector<double>> gMilliseconds;  // per item count, one figure per pass

// Items as the lookups find them: a product folder per ten items in Preferences (one tree per count), half the names
// Japanese, and one in five registered a second time under another case, as a later lookup finds it again.
std::vector<platform::FolderItem> Items(const QString& home, int count) {
  std::vector<platform::FolderItem> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const QString folder = home + QStringLiteral("/Library/Preferences/%1/Product %2").arg(count).arg(i / 10);
    QDir().mkpath(folder);
    const QString name = i % 2 == 0 ? QStringLiteral("環境設定 %1.plist").arg(i) : QStringLiteral("Prefs %1").arg(i);
    items.push_back(*platform::FolderItem::FromNativePath(folder + QLatin1Char('/') + name));
    if (i % 5 == 4) items.push_back(*platform::FolderItem::FromNativePath(folder + QLatin1Char('/') + name.toUpper()));
  }
  return items;
}

// One run's registrations on a new window, in milliseconds.
double Register(const std::vector<platform::FolderItem>& items, std::size_t expected, benchmark::State& state) {
  Window1::ResetInstance();
  const std::shared_ptr<Window1> window = Window1::Instance();
  const QString kind = QStringLiteral("PL");
  const auto start = std::chrono::steady_clock::now();
  for (const platform::FolderItem& item : items) benchmark::DoNotOptimize(window->AddFIlist(item, kind));
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (window->pFI.size() != expected) state.SkipWithError("wrong number registered");
  return took.count();
}

// Both sizes in every pass, one after the other, so that the load of a shared machine weighs on both alike.
void BM_AddFIlist(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
  std::map<int, std::vector<platform::FolderItem>> items;
  for (const int count : {2000, 8000}) items[count] = Items(home.path(), count);
  for (auto _ : state) {
    for (const int count : {2000, 8000}) {
      gMilliseconds[count].push_back(Register(items[count], static_cast<std::size_t>(count), state));
    }
  }
  Window1::ResetInstance();
}
BENCHMARK(BM_AddFIlist)->Unit(benchmark::kMillisecond)->Iterations(15);

double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  return figures.empty() ? 0 : figures[figures.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::InitScheduler();
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double small = Median(gMilliseconds[2000]);
  const double large = Median(gMilliseconds[8000]);
  if (small > 0 && large > 0) {
    std::printf("AddFIlist median: 2,000 items %.2f ms (goal < 50), 8,000 items %.2f ms, ratio %.2f (goal <= 5)\n",
                small, large, large / small);
  }
  return 0;
}
