// Registering the items of one automatic collection with the main window: 2,000 and 8,000 items, each
// registration tested against the removal guard and the items registered before it (goals: under 50 ms for
// 2,000 items, and 4 times the items at most 5 times the time). Each pass is a new run on a new window, so
// the run's guard is built inside the timing.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "BenchMain.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"

namespace {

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

double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  return figures.empty() ? 0 : figures[figures.size() / 2];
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

// 8,000 items against 2,000, one after the other in every pass, so that the load of a shared machine weighs on
// both alike; the 2,000 items are held to 50 ms as well.
void BM_AddFIlist(benchmark::State& state) {
  const bench_main::Home home;
  const auto env = home.Enter();
  std::map<int, std::vector<platform::FolderItem>> items;
  for (const int count : {2000, 8000}) items[count] = Items(home.Path(), count);
  std::vector<double> small;  // milliseconds of each pass's 2,000 items
  bench_main::MeasureAlternately(
      state, [&] { return Register(items[8000], 8000, state) / 1000; },
      [&] {
        small.push_back(Register(items[2000], 2000, state));
        return small.back() / 1000;
      });
  Window1::ResetInstance();
  bench_main::SetRatioGoal(state, "time", 5);
  state.counters["2000_items_ms"] = Median(small);
  bench_main::SetGoal(state, "2000_items_ms", 50);
}
BENCHMARK(BM_AddFIlist)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  return bench_main::RunBenchmarks(argc, argv);
}
