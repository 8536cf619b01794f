#pragma once

// What the benchmarks that drive the main window share: an offscreen application with the scheduler
// started, a home folder of their own, the built bundle, and the process's memory figures.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <fstream>

#include "BenchMain.h"
#include "application/Catalogue.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/Scheduler.h"
#include "shared/Globals.h"

namespace window_bench {

inline double CurrentRssMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

inline double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A home folder of the benchmark's own and the built bundle; the picture is a sample document's, as the
// workers' entries carry one (all records of one kind share it).
class Setting {
 public:
  Setting() {
    platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
    QFile sample(home_.Path() + QStringLiteral("/sample.qlt"));
    sample.open(QIODevice::WriteOnly);
    sample.close();
    picture_ = Globals::gMakeListFolIcon(*platform::FolderItem::FromNativePath(sample.fileName()));
  }

  const platform::Picture& Picture() const { return picture_; }

 private:
  const bench_main::Home home_;
  const testing_support::ScopedHomeEnv env_ = home_.Enter();
  platform::Picture picture_;
};

inline int Main(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_main::RunBenchmarks(argc, argv);
}

// The same with the built bundle and its shipped catalogue, as the program reads it, for benchmarks that run the
// collection worker.
inline int MainWithShippedCatalogue(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  QFile catalogue(QStringLiteral(TAVON_BUNDLE_DIR "/Contents/Resources/Japanese.lproj/appList.txt"));
  if (!catalogue.open(QIODevice::ReadOnly)) return 1;
  Globals::gItem = Catalogue::Read(catalogue.readAll());
  Catalogue::DeriveAppKinds(Globals::gItem);

  const int status = bench_main::RunBenchmarks(argc, argv);
  Window1::ResetInstance();
  return status;
}

}  // namespace window_bench
