// Files far larger than their kind ever is, each figure against a yardstick of the same work in the same run,
// the two measured alternately; the two differ only in the size of those files and find the same rows. The large files
// are sparse 64 MB files (all zeros, as `truncate -s 67108863` leaves them), so they cost no disk:
// - the folder search of a folder of 100 application packages, one of them with a 64 MB PkgInfo, against the
//   same folder whose package has an ordinary PkgInfo (goal: at most 1.5 times);
// - the automatic collection of a home whose Applications holds 100 packages, 12 of them with a 64 MB PkgInfo:
//   its peak memory beyond what the process held before it, against the same home with ordinary PkgInfo files
//   (goal: at most 16 MB above the yardstick), and its time against the yardstick's (goal: at most 1.5 times);
// - the same collection of a home whose three products' preference files each hold a 60 MB stored path, against
//   the same home where that path is an ordinary one that leads nowhere (so that both find the same rows and
//   report the same fields): peak memory as above (goal: at most 16 MB above the yardstick).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdint>

#include "WindowBench.h"
#include "application/Catalogue.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/ScriptedDialogs.h"
#include "shared/Globals.h"
#include "support/PrefFiles.h"

namespace {

constexpr int kPackages = 100;
constexpr int kLargePackages = 12;
constexpr qint64 kLargeFileBytes = 67108863;
constexpr qint64 kLargeFieldBytes = 60 * 1024 * 1024;
constexpr double kPeakGoalMb = 16;
constexpr double kTimeGoal = 1.5;

// A file of that size holding only zeros, none of them on disk.
void WriteSparse(const QString& path, qint64 size) {
  bench_main::WriteFile(path, {});
  if (::truncate(QFile::encodeName(path).constData(), size) != 0) std::perror("truncate");
}

// Packages of Applications; one in ten carries a code of the catalogue, and `large` of the others, which match
// nothing whatever their size, have a 64 MB PkgInfo: the same packages match in every home.
void WritePackages(const QString& folder, int large) {
  const char* codes[] = {"APPLqZw1", "APPLqZw2", "APPLqZw4", "APPLqZw5", "APPLqZwk", "APPLqZwm", "APPLqZwr"};
  int madeLarge = 0;
  for (int i = 0; i < kPackages; ++i) {
    const QString contents = folder + QStringLiteral("/Tool %1.app/Contents/").arg(i, 3, 10, QLatin1Char('0'));
    const QString pkgInfo = contents + QStringLiteral("PkgInfo");
    if (i % 10 == 0) {
      bench_main::WriteFile(pkgInfo, codes[(i / 10) % 7]);
    } else if (madeLarge < large) {
      WriteSparse(pkgInfo, kLargeFileBytes);
      ++madeLarge;
    } else {
      bench_main::WriteFile(pkgInfo, "APPLv" + QByteArray::number(i));
    }
    bench_main::WriteFile(
        contents + QStringLiteral("Info.plist"),
        "<plist><dict><key>CFBundleIdentifier</key><string>com.example.tool</string></dict></plist>\n");
  }
}

// Ends the file with its last field, a 32-bit length written as 0, grown to `size` zero bytes that take no disk.
void GrowLastField(const QString& path, qint64 size) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return;
  const qint64 end = file.size();
  file.seek(end - 4);
  const auto length = static_cast<quint32>(size);
  const char bytes[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                         static_cast<char>(length >> 8), static_cast<char>(length)};
  file.write(bytes, 4);
  file.resize(end + size);
}

// What the document folder's field, the last of each product's preference file, holds: the path of a folder
// that is there; an ordinary path of one that is not; or 60 MB. In the last two each reader reports that field
// and returns nothing, after the same reading and resolving of the fields before it.
enum class DocumentField { Found, Missing, Large };

// The three products' preference files with their stored paths.
void WritePreferences(const QString& home, DocumentField document) {
  const bool large = document == DocumentField::Large;
  using testing_support::EncipheredPrefFile;
  using testing_support::PlainPrefFile;
  const QString prefs = home + QStringLiteral("/Library/Preferences/");
  const auto folder = [&](const char* name) { return bench_main::DocumentFolder(home, name); };
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    bench_main::WriteFile(prefs + name, bytes);
    if (large) GrowLastField(prefs + name, kLargeFieldBytes);
  };
  const auto documents = [&](const char* name) {
    switch (document) {
      case DocumentField::Found:
        return folder(name);
      case DocumentField::Missing:
        return QFile::encodeName(home + QStringLiteral("/Documents/") + QString::fromUtf8(name));
      case DocumentField::Large:
        break;
    }
    return QByteArray();
  };
  write(QStringLiteral("Pellidore初期設定/pref2"),
        EncipheredPrefFile({1}, {"", folder("Pellidore クリップ"), documents("Pellidore 書類")}));
  write(QStringLiteral("Moradex初期設定/pref2"),
        EncipheredPrefFile({1}, {folder("Moradex"), folder("Moradex クリップ"), documents("Moradex 書類")}));
  write(QStringLiteral("Quillet初期設定/pref"),
        PlainPrefFile({2}, {folder("Quillet"), folder("Quillet 設定"), documents("Quillet 書類")}));
}

// A home of the run's own: the packages of its Applications, the first `largePackages` with a 64 MB PkgInfo, and
// the products' preference files.
struct Home : bench_main::Home {
  Home(int largePackages, DocumentField document) {
    WritePackages(Path() + QStringLiteral("/Applications"), largePackages);
    WritePreferences(Path(), document);
  }
};

// --- Measuring ---------------------------------------------------------------------------------------------------

using bench_main::ResetPeakRss;
using bench_main::Seconds;
using bench_main::StatusMb;

struct Run {
  double seconds = 0;
  double peakBeyondStartMb = 0;
  std::size_t rows = 0;
};

// One run of the worker in the mode, as the window starts it, the main thread waiting.
Run RunWorker(const std::shared_ptr<Window1>& window, const QString& mode,
              const std::optional<platform::FolderItem>& folder) {
  window->pList.clear();
  window->pFI.clear();
  window->pErrorMsg.clear();
  window->pStopThread1 = false;
  window->pMode = mode;
  auto worker = std::make_shared<Thread1>();
  worker->pWin1 = window;
  worker->pMode = mode;
  worker->pFI = folder;
  Run run;
  const double before = StatusMb("VmRSS:");
  ResetPeakRss();
  run.seconds = Seconds([&] {
    worker->Run();
    worker->Join();
  });
  run.peakBeyondStartMb = StatusMb("VmHWM:") - before;
  run.rows = window->pList.size() + window->pFI.size();
  return run;
}

Run Search(const std::shared_ptr<Window1>& window, const QString& folder) {
  return RunWorker(window, QStringLiteral("FindItem"),
                   platform::FolderItem::FromNativeBytes(QFile::encodeName(folder)));
}

// The home is the collection's while it runs, and no longer.
Run Collect(const std::shared_ptr<Window1>& window, const Home& home) {
  const auto env = home.Enter();
  return RunWorker(window, QStringLiteral("AutoItem"), std::nullopt);
}

// --- The figures -------------------------------------------------------------------------------------------------

void BM_SearchWithOneLargePkgInfo(benchmark::State& state) {
  const testing_support::TempFolder dir(QStringLiteral("tavon-bench-search"));
  const QString ordinary = dir.Path() + QStringLiteral("/ordinary");
  const QString large = dir.Path() + QStringLiteral("/large");
  WritePackages(ordinary, 0);
  WritePackages(large, 1);
  const std::shared_ptr<Window1> window = Window1::Instance();
  bench_main::Found rows;
  bench_main::Found yardstickRows;
  bench_main::MeasureAlternately(
      state,
      [&] {
        const Run run = Search(window, large);
        rows.Add(static_cast<double>(run.rows));
        return run.seconds;
      },
      [&] {
        const Run run = Search(window, ordinary);
        yardstickRows.Add(static_cast<double>(run.rows));
        return run.seconds;
      });
  bench_main::CountWork(state, "rows", rows, yardstickRows);
  bench_main::SetRatioGoal(state, "time", kTimeGoal);
}
BENCHMARK(BM_SearchWithOneLargePkgInfo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The collection of a home with large files against the same home with ordinary ones.
void CollectAgainstYardstick(benchmark::State& state, const Home& large, const Home& ordinary) {
  // A stored path that cannot be resolved ends a run with the dialog of its problem line.
  const platform::ScopedScriptedDialogs dialogs;
  const std::shared_ptr<Window1> window = Window1::Instance();
  double yardstickPeak = 0;
  double figurePeak = 0;
  bench_main::Found rows;
  bench_main::Found yardstickRows;
  bench_main::MeasureAlternately(
      state,
      [&] {
        const Run run = Collect(window, large);
        figurePeak = std::max(figurePeak, run.peakBeyondStartMb);
        rows.Add(static_cast<double>(run.rows));
        return run.seconds;
      },
      [&] {
        const Run base = Collect(window, ordinary);
        yardstickPeak = std::max(yardstickPeak, base.peakBeyondStartMb);
        yardstickRows.Add(static_cast<double>(base.rows));
        return base.seconds;
      });
  bench_main::CountWork(state, "rows", rows, yardstickRows);
  state.counters["peak_beyond_start_MB"] = figurePeak;
  state.counters["peak_beyond_start_MB.vs"] = yardstickPeak;
  state.counters["peak_above_yardstick_MB"] = figurePeak - yardstickPeak;
  bench_main::SetGoal(state, "peak_above_yardstick_MB", kPeakGoalMb);
  bench_main::SetRatioGoal(state, "time", kTimeGoal);
}

void BM_CollectionWith12LargePkgInfo(benchmark::State& state) {
  CollectAgainstYardstick(state, Home(kLargePackages, DocumentField::Found), Home(0, DocumentField::Found));
}
BENCHMARK(BM_CollectionWith12LargePkgInfo)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CollectionWithLargeStoredPaths(benchmark::State& state) {
  CollectAgainstYardstick(state, Home(0, DocumentField::Large), Home(0, DocumentField::Missing));
}
BENCHMARK(BM_CollectionWithLargeStoredPaths)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return window_bench::MainWithShippedCatalogue(argc, argv); }
