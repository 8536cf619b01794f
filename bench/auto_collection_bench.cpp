// The automatic collection on a generated home (2,000 application packages in Applications, 5,000 items in
// Preferences) with the shipped catalogue, against its yardstick: a plain loop of system calls that does the
// collection's work, nothing kept from one lookup to the next (for each catalogue application, list
// Applications and read the PkgInfo of each visible package in it; for each entry, ask Preferences for the named
// item, list Preferences and ask Application Support for each named folder). Goal: at most 1.5 times the
// yardstick. Also reports the process's peak memory, which has neither yardstick nor goal. The same collection
// as the user meets it, from the click on the toolbar's command to the list showing the rows, against the same
// yardstick (goal: at most 1.5 times).
//
// The collection with a catalogue of 50 copies of the shipped one, against the shipped catalogue alone, in an
// ordinary home (200 packages, 300 Preferences items) with the three products' preference files: every copy asks
// for the same stored paths of the three products' preference files, and every call starts the resolver afresh.
// Goal: at most 55 times the shipped catalogue alone (the time grows no faster than the catalogue), and one
// resolver start per call: the copies start it exactly 50 times as often as the shipped catalogue does (counted
// by a stand-in that logs each start, then runs the bundle's resolver).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <string>
#include <vector>

#include "BenchMain.h"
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

using Clock = std::chrono::steady_clock;

struct HomeSize {
  int packages;
  int preferences;
};
// The home of the first figure, and an ordinary user's, where the products' own lookups weigh.
constexpr HomeSize kGenerated{2000, 5000};
constexpr HomeSize kOrdinary{200, 300};
// The copies of the shipped catalogue in the catalogue of the second figure.
constexpr int kCopies = 50;

// One package in a hundred carries a code of the catalogue, one Preferences item in fifty a plist name.
void GenerateHome(const QString& home, HomeSize size) {
  const char* codes[] = {"APPLqZw1", "APPLqZw2", "APPLqZw4", "APPLqZw5", "APPLqZwk", "APPLqZwm", "APPLqZwr"};
  for (int i = 0; i < size.packages; ++i) {
    const QString package =
        home + QStringLiteral("/Applications/Tool %1.app/Contents/").arg(i, 4, 10, QLatin1Char('0'));
    const QByteArray code = i % 100 == 0 ? QByteArray(codes[(i / 100) % 7]) : "APPLv" + QByteArray::number(i % 1000);
    bench_main::WriteFile(package + QStringLiteral("PkgInfo"), code.left(8));
    bench_main::WriteFile(package + QStringLiteral("Info.plist"),
                          "<plist><dict><key>CFBundleIdentifier</key>"
                          "<string>com.example.tool</string></dict></plist>\n");
  }
  const char* plists[] = {"Pellidore", "Moradex", "Quillet", "Larkpage", "Glimmet", "Dorvane"};
  const QString prefs = home + QStringLiteral("/Library/Preferences/");
  for (int i = 0; i < size.preferences; ++i) {
    if (i % 50 == 0) {
      bench_main::WriteFile(
          prefs + QStringLiteral("com.TAVONSoftwareJP.%1.%2.plist").arg(QString::fromLatin1(plists[i / 50 % 6])).arg(i),
          "<plist/>");
    } else if (i % 5 == 0) {
      QDir().mkpath(prefs + QStringLiteral("Vendor %1 Settings").arg(i));
    } else {
      bench_main::WriteFile(prefs + QStringLiteral("com.vendor%1.app.plist").arg(i), "<plist/>");
    }
  }
  for (const char* folder : {"Pellidore初期設定", "Moradex初期設定", "Quillet初期設定"}) {
    QDir().mkpath(prefs + QString::fromUtf8(folder));
  }
  QDir().mkpath(home + QStringLiteral("/Library/Application Support/Pellidore II"));
  QDir().mkpath(home + QStringLiteral("/Library/Application Support/Quillet"));
}

// The products' preference files with their stored paths in the forms the products use: plain paths, a file
// URL, and one colon path on a volume that is not there, which cannot be resolved and stops Quillet's reader.
void WriteProductPreferences(const QString& home) {
  using testing_support::EncipheredPrefFile;
  using testing_support::PlainPrefFile;
  const QString prefs = home + QStringLiteral("/Library/Preferences/");
  const auto folder = [&](const char* name) { return bench_main::DocumentFolder(home, name); };
  const auto url = [](const QByteArray& path) { return QUrl::fromLocalFile(QFile::decodeName(path)).toEncoded(); };
  bench_main::WriteFile(prefs + QStringLiteral("Pellidore初期設定/pref2"),
                        EncipheredPrefFile({1}, {"", folder("Pellidore クリップ"), folder("Pellidore 書類")}));
  bench_main::WriteFile(
      prefs + QStringLiteral("Moradex初期設定/pref2"),
      EncipheredPrefFile({1}, {folder("Moradex"), url(folder("Moradex クリップ")), folder("Moradex 書類")}));
  bench_main::WriteFile(prefs + QStringLiteral("Quillet初期設定/pref"),
                        PlainPrefFile({2}, {folder("Quillet"), "Gone Volume:Quillet:書類:", folder("Quillet 書類")}));
}

double PeakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// --- The yardstick ----------------------------------------------------------------------------------------

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
  }
  return names;
}

std::string FirstLine(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  std::string line(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
  return line.substr(0, line.find_first_of("\r\n"));
}

bool EndsWithApp(const std::string& name) {
  return name.size() > 4 && ::strcasecmp(name.c_str() + name.size() - 4, ".app") == 0;
}

// One catalogue application's lookup: a listing of Applications; each visible folder named ".app" read afresh
// (its "Contents" folder as packages spell it, else the first name equal to it without regard to case, then the
// first line of its PkgInfo) and its code compared with the type.
int ScanApplications(const std::string& apps, const std::string& type) {
  int found = 0;
  for (const std::string& name : List(apps)) {
    const std::string child = apps + "/" + name;
    struct stat st {};
    if (::lstat(child.c_str(), &st) != 0 || name[0] == '.') continue;
    char info[32];
    const ssize_t flags = ::lgetxattr(child.c_str(), "user.com.apple.FinderInfo", info, sizeof info);
    if ((flags >= 10 && (info[8] & 0x40) != 0) || !S_ISDIR(st.st_mode) || !EndsWithApp(name)) continue;
    std::string contents = child + "/Contents";
    if (::lstat(contents.c_str(), &st) != 0) {
      contents.clear();
      for (const std::string& inner : List(child)) {
        if (::strcasecmp(inner.c_str(), "contents") == 0) contents = child + "/" + inner;
      }
    }
    if (contents.empty()) continue;
    found += ::strcasecmp(FirstLine(contents + "/PkgInfo").c_str(), type.c_str()) == 0;
  }
  return found;
}

bool ContainsIgnoringCase(const std::string& name, const std::string& part) {
  return ::strcasestr(name.c_str(), part.c_str()) != nullptr;
}

int Yardstick(const std::string& home) {
  const std::string apps = home + "/Applications";
  const std::string prefs = home + "/Library/Preferences";
  const std::string support = home + "/Library/Application Support";
  int found = 0;
  for (const platform::Dictionary& entry : Globals::gItem) {
    const int count = Catalogue::CountValue(entry.Value(QStringLiteral("appCount")));
    for (int n = 1; n <= count; ++n) {
      found += ScanApplications(apps, entry.Text(Catalogue::Key("appType", n)).toStdString());
    }
    struct stat st {};
    found += ::lstat((prefs + "/" + entry.Text(QStringLiteral("prefName")).toStdString()).c_str(), &st) == 0;
    const std::string plist = entry.Text(QStringLiteral("plistNam")).toStdString();
    for (const std::string& name : List(prefs)) {
      found += ContainsIgnoringCase(name, plist) && ContainsIgnoringCase(name, "plist");
    }
    const int folders = Catalogue::CountValue(entry.Value(QStringLiteral("apSpCount")));
    for (int k = 1; k <= folders; ++k) {
      const std::string name = entry.Text(Catalogue::Key("apSpName", k)).toStdString();
      found += ::lstat((support + "/" + name).c_str(), &st) == 0;
    }
  }
  return found;
}

// --- The runs -------------------------------------------------------------------------------------------

// A generated home, kept for the life of the process since making it takes long; HOME and the XDG folders point
// into it only while a benchmark holds what Enter answers.
struct Home {
  bench_main::Home dir;
  QString path;
  Home(HomeSize size, bool productPreferences) : path(dir.Path()) {
    GenerateHome(path, size);
    if (productPreferences) WriteProductPreferences(path);
    QFile catalogue(QStringLiteral(TAVON_SOURCE_DIR "/resources/Japanese.lproj/appList.txt"));
    catalogue.open(QIODevice::ReadOnly);
    Globals::gItem = Catalogue::Read(catalogue.readAll());
    Catalogue::DeriveAppKinds(Globals::gItem);
  }
  testing_support::ScopedHomeEnv Enter() const { return dir.Enter(); }
};

const Home& TheHome() {
  static const Home home(kGenerated, false);
  return home;
}

// With the products' preference files and their stored paths, so that the resolver runs.
const Home& TheOrdinaryHome() {
  static const Home home(kOrdinary, true);
  return home;
}

// Runs the automatic collection through the window, as the toolbar command does; answers its seconds, from the
// command to the end of the worker's collection.
class Collector {
 public:
  explicit Collector(std::shared_ptr<Window1> window) : window_(std::move(window)) {
    Thread1::SetRunBodyForTesting([this](Thread1& worker) {
      worker.GetItem();
      end_ = Clock::now();
    });
  }
  ~Collector() { Thread1::SetRunBodyForTesting(nullptr); }
  Collector(const Collector&) = delete;
  Collector& operator=(const Collector&) = delete;

  double Run() {
    const auto start = Clock::now();
    window_->GetItem(QStringLiteral("AutoItem"));
    // The main thread idles in its event loop as in the application, until the window has finished the run.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (window_->pEnable[1]) loop.quit();
    });
    poll.start(50);
    loop.exec();
    return std::chrono::duration<double>(end_ - start).count();
  }

 private:
  std::shared_ptr<Window1> window_;
  // A stored path that cannot be resolved ends a run with the dialog of its problem line.
  const platform::ScopedScriptedDialogs dialogs_;
  Clock::time_point end_;
};

void BM_AutomaticCollection(benchmark::State& state) {
  const auto env = TheHome().Enter();
  const std::string home = QFile::encodeName(TheHome().path).toStdString();
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  const std::shared_ptr<Window1> window = Window1::Instance();
  int found = 0;
  {
    Collector collector(window);
    bench_main::MeasureAlternately(
        state, [&] { return collector.Run(); }, [&] { return bench_main::Seconds([&] { found = Yardstick(home); }); });
  }
  // The same work: the yardstick finds each item that the collection lists.
  if (static_cast<std::size_t>(found) != window->pFI.size()) state.SkipWithError("the yardstick found other items");
  bench_main::SetRatioGoal(state, "time", 1.5);
  bench_main::CountWork(state, "registered", static_cast<double>(window->pFI.size()));
  state.counters["peak_rss_MB"] = PeakRssMb();
  Window1::ResetInstance();
}

// The collection as the user meets it: "自動で取得" clicked on the toolbar, up to the list showing the rows,
// against the same yardstick.
void BM_ToolbarCollection(benchmark::State& state) {
  const auto env = TheHome().Enter();
  const std::string home = QFile::encodeName(TheHome().path).toStdString();
  platform::SetExecutableFileForTesting(QStringLiteral(TAVON_BUNDLE_EXE));
  const window_bench::ToolbarWindow window;
  bench_main::Found registered;
  bench_main::Found found;
  bool failed = false;
  bench_main::MeasureAlternately(
      state,
      [&] {
        const std::optional<double> took = window.Collect();
        failed = failed || !took;
        registered.Add(static_cast<double>(window->pFI.size()));
        return took.value_or(0.0);
      },
      [&] {
        int items = 0;
        const double took = bench_main::Seconds([&] { items = Yardstick(home); });
        found.Add(items);
        return took;
      });
  if (failed) {
    state.SkipWithError("the collection did not run");
    return;
  }
  bench_main::SetRatioGoal(state, "time", 1.5);
  bench_main::CountWork(state, "registered", registered, found);
}

// A bundle whose resolver logs the stored value it is given, one a line, and then runs the built bundle's
// resolver; everything else is the built bundle's.
class CountingBundle {
 public:
  CountingBundle() : dir_(QStringLiteral("tavon-bench-bundle")) {
    const QString built = QFileInfo(QStringLiteral(TAVON_BUNDLE_EXE)).absolutePath() + QStringLiteral("/..");
    const QString contents = dir_.Path() + QStringLiteral("/TAVON Uninstaller.app/Contents");
    QDir().mkpath(contents + QStringLiteral("/Applications"));
    QFile::link(built + QStringLiteral("/MacOS"), contents + QStringLiteral("/MacOS"));
    QFile::link(built + QStringLiteral("/Resources"), contents + QStringLiteral("/Resources"));
    const QString resolver = contents + QStringLiteral("/Applications/absCommand");
    log_ = resolver + QStringLiteral(".starts");
    bench_main::WriteFile(resolver, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$0.starts\"\nexec '" +
                                        QFile::encodeName(built + QStringLiteral("/Applications/absCommand")) +
                                        "' \"$@\"\n");
    QFile::setPermissions(resolver, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::SetExecutableFileForTesting(contents + QStringLiteral("/MacOS/") +
                                          QFileInfo(QStringLiteral(TAVON_BUNDLE_EXE)).fileName());
  }
  ~CountingBundle() { platform::SetExecutableFileForTesting(std::nullopt); }
  CountingBundle(const CountingBundle&) = delete;
  CountingBundle& operator=(const CountingBundle&) = delete;

  // The stored values the resolver was started for, one per start.
  QList<QByteArray> Starts() const {
    QFile file(log_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> starts = file.readAll().split('\n');
    starts.removeAll(QByteArray());
    return starts;
  }

 private:
  testing_support::TempFolder dir_;
  QString log_;
};

// The shipped catalogue and the one of 50 copies, one after the other in every iteration.
void BM_CatalogueCopies(benchmark::State& state) {
  if (!QFile::exists(QFileInfo(QStringLiteral(TAVON_BUNDLE_EXE)).absolutePath() +
                     QStringLiteral("/../Applications/absCommand"))) {
    state.SkipWithError("the bundle's resolver is not built");
    return;
  }
  const auto env = TheOrdinaryHome().Enter();
  const CountingBundle bundle;
  const std::vector<platform::Dictionary> shipped = Globals::gItem;
  std::vector<platform::Dictionary> copies;
  for (int copy = 0; copy < kCopies; ++copy) copies.insert(copies.end(), shipped.begin(), shipped.end());
  const std::shared_ptr<Window1> window = Window1::Instance();
  qsizetype copiesStarts = 0;
  qsizetype shippedStarts = 0;
  {
    Collector collector(window);
    const auto run = [&](const std::vector<platform::Dictionary>& catalogue, qsizetype& starts) {
      Globals::gItem = catalogue;
      const qsizetype before = bundle.Starts().size();
      const double took = collector.Run();
      starts += bundle.Starts().size() - before;
      return took;
    };
    bench_main::MeasureAlternately(
        state, [&] { return run(copies, copiesStarts); }, [&] { return run(shipped, shippedStarts); });
  }
  // Each copy makes the shipped catalogue's calls; fewer starts would mean an answer kept from another call.
  if (shippedStarts == 0 || copiesStarts != kCopies * shippedStarts) {
    state.SkipWithError("the resolver was not started once for each call");
  }
  const auto perIteration = [&](qsizetype starts) {
    return static_cast<double>(starts) / static_cast<double>(state.iterations());
  };
  bench_main::SetRatioGoal(state, "time", 55);
  state.counters["resolver_starts"] = perIteration(copiesStarts);
  state.counters["resolver_starts.goal"] = perIteration(kCopies * shippedStarts);
  bench_main::CountWork(state, "registered", static_cast<double>(window->pFI.size()));
  Globals::gItem = shipped;
  Window1::ResetInstance();
}

BENCHMARK(BM_AutomaticCollection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_ToolbarCollection)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_CatalogueCopies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  bench_main::EnterOwnHome();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_main::RunBenchmarks(argc, argv);
}
