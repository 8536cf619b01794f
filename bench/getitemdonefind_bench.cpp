// 50,000 folder-search rows listed by the main window, offscreen: the time from the entries to a drawn
// list, and the memory the process needs for it (goals: under one second, under 150 MB).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>

#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "platform/ui/ListBox.h"
#include "shared/Globals.h"

namespace {

constexpr int kRows = 50000;

double CurrentRssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Search entries as the folder search writes them: one picture shared by all, as the icons of one type are.
std::vector<platform::Dictionary> SearchEntries(const platform::Picture& picture) {
  std::vector<platform::Dictionary> entries;
  entries.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const QString name = QStringLiteral("Quillet書類 %1.qlt").arg(i);
    platform::Dictionary entry;
    entry.SetValue(QStringLiteral("Fname"), name);
    entry.SetValue(QStringLiteral("Picture"), picture);
    entry.SetValue(QStringLiteral("1"),
                   QStringLiteral("2025/01/%1 12:34:%2").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0')));
    entry.SetValue(QStringLiteral("2"), QStringLiteral("Quillet（書類）"));
    entry.SetValue(QStringLiteral("4"), QStringLiteral("DFS"));
    entry.SetValue(QStringLiteral("5"), QStringLiteral("/home/user/Documents/仕事/%1/").arg(i / 100) + name);
    entries.push_back(std::move(entry));
  }
  return entries;
}

void BM_GetItemDoneFind(benchmark::State& state) {
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/.local/share")));
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  QFile sample(home.filePath(QStringLiteral("sample.qlt")));
  sample.open(QIODevice::WriteOnly);
  sample.close();
  const platform::Picture picture = Globals::gMakeListFolIcon(*platform::FolderItem::FromNativePath(sample.fileName()));

  const double startMb = CurrentRssMb();
  const std::shared_ptr<Window1> window = Window1::Instance();
  QCoreApplication::processEvents();
  double entriesMb = 0;
  double listedMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    window->Listbox1()->RemoveAllRows();
    window->pList.clear();
    window->pList = SearchEntries(picture);
    QCoreApplication::processEvents();
    const double before = CurrentRssMb();
    state.ResumeTiming();

    window->GetItemDoneFind();
    // Until the view has taken the rows and drawn them.
    window->Listbox1()->FlushPendingRows();
    QCoreApplication::processEvents();
    window->Snapshot();

    state.PauseTiming();
    // The first pass shows what each part takes; later passes reuse freed memory.
    if (entriesMb == 0) {
      entriesMb = before - startMb;
      listedMb = CurrentRssMb() - before;
    }
    if (window->Listbox1()->ListCount() != kRows) state.SkipWithError("rows missing");
    state.ResumeTiming();
  }
  state.counters["entries_MB"] = entriesMb;
  state.counters["rows_MB"] = listedMb;
  state.counters["peak_rss_MB"] = PeakRssMb();
  Window1::ResetInstance();
}
BENCHMARK(BM_GetItemDoneFind)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::InitScheduler();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
