// The folder search over generated trees, each against its yardstick in the same run:
// - a tree of 200,000 entries (folders of 10 to 50 children, 6 levels, a few percent of the files with
//   FinderInfo, a few hundred matches) against `find ROOT -printf '%y %T@\n'` (goal: at most 1.5 times), with
//   the memory the search takes beyond its rows (goal: at most 100 MB);
// - the time from the stop request to the worker's end while it walks (goal: under 50 ms);
// - a flat folder of 100,000 files against one of 50,000 (goal: at most 2.2 times);
// - a tree where 10 links reach the same 20,000-entry folder against the same tree without the links (goal: at
//   most 1.2 times): the folder is walked once, however many roads lead to it.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "WindowBench.h"
#include "application/Catalogue.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"

namespace {

constexpr int kTreeEntries = 200000;
constexpr int kSharedEntries = 20000;
constexpr int kLinksToShared = 10;

// --- Generated trees ---------------------------------------------------------------------------------------------

void MakeFile(const std::string& path, std::mt19937& random) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  // 3 % carry FinderInfo; one in twenty of those is a catalogue document.
  if (random() % 100 < 3) {
    const char* code = random() % 20 == 0 ? "Tbx3qZw1" : "TEXTabcd";
    unsigned char info[32] = {};
    std::memcpy(info, code, 8);
    ::setxattr(path.c_str(), platform::kFinderInfoAttribute, info, sizeof info, 0);
  }
}

void Fill(const std::string& folder, int level, int& count, std::mt19937& random, int limit = kTreeEntries) {
  const int children = 10 + static_cast<int>(random() % 41);
  for (int i = 0; i < children && count < limit; ++i) {
    const std::string path = folder + "/item" + std::to_string(i);
    ++count;
    if (level < 6 && random() % 4 == 0) {
      ::mkdir(path.c_str(), 0755);
      Fill(path, level + 1, count, random, limit);
    } else {
      MakeFile(path, random);
    }
  }
}

const QTemporaryDir& Scratch() {
  static QTemporaryDir dir;
  return dir;
}

const std::string& Tree() {
  static const std::string root = [] {
    const std::string path = QFile::encodeName(Scratch().path()).toStdString() + "/tree";
    ::mkdir(path.c_str(), 0755);
    std::mt19937 random(1);
    int count = 0;
    for (int top = 0; count < kTreeEntries; ++top) {
      const std::string folder = path + "/top" + std::to_string(top);
      ::mkdir(folder.c_str(), 0755);
      ++count;
      Fill(folder, 1, count, random);
    }
    return path;
  }();
  return root;
}

std::string Flat(int files) {
  const std::string path = QFile::encodeName(Scratch().path()).toStdString() + "/flat" + std::to_string(files);
  if (::mkdir(path.c_str(), 0755) == 0) {
    std::mt19937 random(2);
    for (int i = 0; i < files; ++i) MakeFile(path + "/file" + std::to_string(random()), random);
  }
  return path;
}

// A folder "shared" of 20,000 entries and, when `links`, ten links to it beside it.
std::string SharedTree(bool links) {
  const std::string path =
      QFile::encodeName(Scratch().path()).toStdString() + (links ? "/shared-linked" : "/shared-plain");
  if (::mkdir(path.c_str(), 0755) == 0) {
    const std::string shared = path + "/shared";
    ::mkdir(shared.c_str(), 0755);
    std::mt19937 random(3);
    int count = 0;
    for (int top = 0; count < kSharedEntries; ++top) {
      const std::string folder = shared + "/top" + std::to_string(top);
      ::mkdir(folder.c_str(), 0755);
      ++count;
      Fill(folder, 1, count, random, kSharedEntries);
    }
    for (int i = 0; links && i < kLinksToShared; ++i) {
      ::symlink("shared", (path + "/link" + std::to_string(i)).c_str());
    }
  }
  return path;
}

// --- Measuring ---------------------------------------------------------------------------------------------------

using bench_main::ResetPeakRss;
using bench_main::Seconds;
using bench_main::StatusMb;

std::shared_ptr<Thread1> Worker(const std::shared_ptr<Window1>& window, const std::string& folder) {
  window->pList.clear();
  window->pStopThread1 = false;
  window->pMode = QStringLiteral("FindItem");
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window;
  worker->pMode = QStringLiteral("FindItem");
  worker->pFI = platform::FolderItem::FromNativeBytes(QByteArray::fromStdString(folder));
  return worker;
}

// The search as the window runs it: on the worker, the main thread waiting.
double SearchSeconds(const std::shared_ptr<Window1>& window, const std::string& folder) {
  const auto worker = Worker(window, folder);
  return Seconds([&] {
    worker->Run();
    worker->Join();
  });
}

void BM_SearchTreeAgainstFind(benchmark::State& state) {
  const std::string root = Tree();
  const std::string find = "find '" + root + "' -printf '%y %T@\\n' >/dev/null";
  const std::shared_ptr<Window1> window = Window1::Instance();
  double findTotal = 0;
  double searchTotal = 0;
  double beyondRowsMb = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    findTotal += Seconds([&] { benchmark::DoNotOptimize(std::system(find.c_str())); });
    const double before = StatusMb("VmRSS:");
    ResetPeakRss();
    const double search = SearchSeconds(window, root);
    searchTotal += search;
    state.SetIterationTime(search);
    rows = window->pList.size();
    // The rows stay; what the walk took on top of them is gone again by the end, so the peak shows it.
    beyondRowsMb = std::max(beyondRowsMb, StatusMb("VmHWM:") - before);
  }
  state.counters["time.vs"] = findTotal * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = searchTotal / findTotal;
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["peak_beyond_start_MB"] = beyondRowsMb;
  state.counters["peak_beyond_start_MB.goal"] = 100;
}
BENCHMARK(BM_SearchTreeAgainstFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_StopLatency(benchmark::State& state) {
  const std::string root = Tree();
  const std::shared_ptr<Window1> window = Window1::Instance();
  for (auto _ : state) {
    const auto worker = Worker(window, root);
    worker->Run();
    {
      // The worker walks while the main thread sleeps without the baton.
      const platform::BatonRelease release;
      QThread::msleep(200);
    }
    const double latency = Seconds([&] {
      window->pStopThread1 = true;
      worker->Join();
    });
    state.SetIterationTime(latency);
    if (window->pMode != QStringLiteral("killFind")) state.SkipWithError("the walk ended before the stop");
  }
  state.counters["time.goal"] = 50;
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FlatFolder(benchmark::State& state) {
  const std::string folder = Flat(static_cast<int>(state.range(0)));
  const std::shared_ptr<Window1> window = Window1::Instance();
  for (auto _ : state) state.SetIterationTime(SearchSeconds(window, folder));
  state.counters["rows"] = static_cast<double>(window->pList.size());
  if (state.range(0) == 100000) state.SetLabel("vs BM_FlatFolder/50000");
}
BENCHMARK(BM_FlatFolder)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LinksToOneFolder(benchmark::State& state) {
  const std::string plain = SharedTree(false);
  const std::string linked = SharedTree(true);
  const std::shared_ptr<Window1> window = Window1::Instance();
  double plainTotal = 0;
  double linkedTotal = 0;
  for (auto _ : state) {
    plainTotal += SearchSeconds(window, plain);
    const double search = SearchSeconds(window, linked);
    linkedTotal += search;
    state.SetIterationTime(search);
  }
  state.counters["time.vs"] = plainTotal * 1000 / static_cast<double>(state.iterations());
  state.counters["ratio"] = linkedTotal / plainTotal;
  state.counters["ratio.goal"] = 1.2;
  state.counters["rows"] = static_cast<double>(window->pList.size());
}
BENCHMARK(BM_LinksToOneFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return window_bench::MainWithShippedCatalogue(argc, argv); }
