// The folder search over generated trees, each against its yardstick, measured alternately in the same run:
// - a tree of 200,000 entries (folders of 10 to 50 children, 6 levels, a few percent of the files with
//   FinderInfo, some 1,300 application packages whose PkgInfo holds a code, a few hundred matches) against a
//   plain walk that makes the same system calls (goal: at most 1.5 times), with the memory the search takes
//   beyond its rows (goal: at most 100 MB);
// - the same search as the user starts it, from the click on the toolbar's command (the folder chosen in the
//   chooser) to the list showing its rows, against `find -printf` over the same tree (goal: at most 1.1 times);
// - the time from the stop request to the worker's end while it walks (goal: under 50 ms; no yardstick);
// - a flat folder of 100,000 files against one of 50,000 (goal: at most 3.5 times: growth with the entries gives 2,
//   and one run ranges up to 3.1 on a shared machine after the larger trees of this program have filled the
//   system's name cache, while a step that grows with the square of the entries gives 4);
// - a tree where 10 links reach the same 20,000-entry folder against the same tree without the links (goal: at
//   most 1.2 times): the folder is walked once, however many roads lead to it.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "WindowBench.h"
#include "application/Catalogue.h"
#include "collection/Thread1.h"
#include "mainwindow/Window1.h"
#include "platform/system/Bundle.h"
#include "platform/system/FinderInfo.h"
#include "platform/system/Scheduler.h"
#include "search/SearchCatalogue.h"
#include "shared/Globals.h"

extern char** environ;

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

// An application package; one in five carries the code of a catalogue application.
void MakePackage(const std::string& path, std::mt19937& random) {
  ::mkdir(path.c_str(), 0755);
  ::mkdir((path + "/Contents").c_str(), 0755);
  const std::string code = random() % 5 == 0 ? "APPLqZw5" : "APPLv" + std::to_string(random() % 1000);
  const int fd = ::open((path + "/Contents/PkgInfo").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    benchmark::DoNotOptimize(::write(fd, code.data(), code.size()));
    ::close(fd);
  }
}

void Fill(const std::string& folder, int level, int& count, std::mt19937& random, int limit = kTreeEntries) {
  const int children = 10 + static_cast<int>(random() % 41);
  for (int i = 0; i < children && count < limit; ++i) {
    const std::string path = folder + "/item" + std::to_string(i);
    ++count;
    // A quarter are folders where the depth allows, about two in three hundred packages (as on a disk with a
    // few thousand applications among some hundred thousand entries), the rest files.
    const auto draw = random() % 300;
    if (level < 6 && draw < 75) {
      ::mkdir(path.c_str(), 0755);
      Fill(path, level + 1, count, random, limit);
    } else if (draw >= 298) {
      MakePackage(path + ".app", random);
    } else {
      MakeFile(path, random);
    }
  }
}

const testing_support::TempFolder& Scratch() {
  static const testing_support::TempFolder dir(QStringLiteral("tavon-bench-search"));
  return dir;
}

const std::string& Tree() {
  static const std::string root = [] {
    const std::string path = Scratch().NativePath().toStdString() + "/tree";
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
  const std::string path = Scratch().NativePath().toStdString() + "/flat" + std::to_string(files);
  if (::mkdir(path.c_str(), 0755) == 0) {
    std::mt19937 random(2);
    for (int i = 0; i < files; ++i) MakeFile(path + "/file" + std::to_string(random()), random);
  }
  return path;
}

// A folder "shared" of 20,000 entries and, when `links`, ten links to it beside it.
std::string SharedTree(bool links) {
  const std::string path = Scratch().NativePath().toStdString() + (links ? "/shared-linked" : "/shared-plain");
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

// The same, keeping the fewest rows that any search found.
double SearchSeconds(const std::shared_ptr<Window1>& window, const std::string& folder, std::size_t& fewestRows) {
  const double took = SearchSeconds(window, folder);
  fewestRows = std::min(fewestRows, window->pList.size());
  return took;
}

// The FinderInfo of a child of an open folder: relative to the folder where the system can (getxattrat, Linux
// 6.13 and later, call number 464 on every architecture), else by the child's path.
void FinderInfoAt(int fd, const char* name, const std::string& path) {
  unsigned char info[32];
  struct {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
  } args{reinterpret_cast<std::uintptr_t>(info), sizeof info, 0};
  if (::syscall(464, fd, name, AT_SYMLINK_NOFOLLOW, platform::kFinderInfoAttribute, &args, sizeof args) >= 0 ||
      errno != ENOSYS) {
    return;
  }
  benchmark::DoNotOptimize(::lgetxattr(path.c_str(), platform::kFinderInfoAttribute, info, sizeof info));
}

// What the search asks of a package for each catalogue application, in catalogue order: the code of its PkgInfo,
// or (for an identifier, or a name with the maker's mark) its Info.plist.
struct AppCheck {
  std::string name;  // for the maker's mark: a part of the package's name
  std::string code;  // for a code: the code; else empty, and the Info.plist is asked
};

std::vector<AppCheck> AppChecks() {
  std::vector<AppCheck> checks;
  const search::SearchCatalogue catalogue(Globals::gItem);
  for (const search::SearchCatalogue::App& app : catalogue.Apps()) {
    const bool maker = app.type.compare(QStringLiteral("APPL----"), Qt::CaseInsensitive) == 0;
    if (app.kind == 2 || maker) {
      checks.push_back({maker ? app.name.toStdString() : std::string(), {}});
    } else {
      checks.push_back({{}, app.type.toStdString()});
    }
  }
  return checks;
}

// The first line of a package's PkgInfo, as far as tells it from an eight-character code, read relative to the
// open folder that holds the package: as every code reading does, it asks first whether the item is a package
// (a folder) and reads only a regular file, opened without waiting.
std::string PkgInfoAt(int fd, const std::string& package) {
  struct stat st {};
  if (::fstatat(fd, package.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return {};
  const int file = ::openat(fd, (package + "/Contents/PkgInfo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return {};
  char head[3 * (8 + 1)];
  const ssize_t n = ::fstat(file, &st) == 0 && S_ISREG(st.st_mode) ? ::read(file, head, sizeof head) : 0;
  ::close(file);
  if (n <= 0) return {};
  const std::string line(head, static_cast<std::size_t>(n));
  return line.substr(0, line.find_first_of("\r\n"));
}

// The application tests of a package, each reading afresh what it needs, then the document test.
void TestPackage(int fd, const char* name, const std::vector<AppCheck>& checks) {
  const std::string package = name;
  for (const AppCheck& check : checks) {
    if (check.code.empty()) {
      if (!check.name.empty() && ::strcasestr(name, check.name.c_str()) == nullptr) continue;
      const int file = ::openat(fd, (package + "/Contents/Info.plist").c_str(), O_RDONLY | O_CLOEXEC);
      if (file >= 0) ::close(file);
    } else if (::strcasecmp(PkgInfoAt(fd, package).c_str(), check.code.c_str()) == 0) {
      break;
    }
  }
  benchmark::DoNotOptimize(PkgInfoAt(fd, package));
}

bool IsPackageName(const char* name) {
  const std::size_t length = std::strlen(name);
  return length > 4 && ::strcasecmp(name + length - 4, ".app") == 0;
}

// The same reading as the search's walk with plain system calls: each folder opened relative to its parent and
// read, then for each entry one reading of its FinderInfo relative to the open folder (an fstatat only where the
// listing does not tell the entry's type), and for a package its tests; folders entered, packages and links not.
// `path` is the folder's path on entry and again on return. Answers the entries seen.
long PlainWalk(int parentFd, const char* name, std::string& path, const std::vector<AppCheck>& checks) {
  const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return 0;
  }
  long seen = 0;
  std::vector<std::string> folders;
  const std::size_t length = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      folder = S_ISDIR(st.st_mode);
    }
    path.append("/").append(entry->d_name);
    FinderInfoAt(fd, entry->d_name, path);
    path.resize(length);
    ++seen;
    if (folder && IsPackageName(entry->d_name)) {
      TestPackage(fd, entry->d_name, checks);
    } else if (folder) {
      folders.emplace_back(entry->d_name);
    }
  }
  for (const std::string& child : folders) {
    path.append("/").append(child);
    seen += PlainWalk(fd, child.c_str(), path, checks);
    path.resize(length);
  }
  ::closedir(dir);
  return seen;
}

void BM_SearchTree(benchmark::State& state) {
  const std::string root = Tree();
  const std::vector<AppCheck> checks = AppChecks();
  const std::shared_ptr<Window1> window = Window1::Instance();
  double beyondRowsMb = 0;
  std::size_t rows = SIZE_MAX;
  bench_main::MeasureAlternately(
      state,
      [&] {
        const double before = StatusMb("VmRSS:");
        ResetPeakRss();
        const double search = SearchSeconds(window, root, rows);
        // The rows stay; what the walk took on top of them is gone again by the end, so the peak shows it.
        beyondRowsMb = std::max(beyondRowsMb, StatusMb("VmHWM:") - before);
        return search;
      },
      [&] {
        std::string path = root;
        return Seconds([&] { benchmark::DoNotOptimize(PlainWalk(AT_FDCWD, root.c_str(), path, checks)); });
      });
  bench_main::SetRatioGoal(state, "time", 1.5);
  bench_main::CountWork(state, "rows", static_cast<double>(rows));
  state.counters["peak_beyond_start_MB"] = beyondRowsMb;
  bench_main::SetGoal(state, "peak_beyond_start_MB", 100);
}
BENCHMARK(BM_SearchTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// `find ROOT -printf '%T@ %p\n'`, written to /dev/null: one line per entry with a reading of each entry (its
// date), as the search makes one reading of each (its FinderInfo). Answers its seconds, or none when it failed.
std::optional<double> FindPrintf(const std::string& root) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("find"), const_cast<char*>(root.c_str()), const_cast<char*>("-printf"),
                  const_cast<char*>("%T@ %p\n"), nullptr};
  int status = -1;
  const double took = Seconds([&] {
    pid_t pid = 0;
    if (::posix_spawn(&pid, "/usr/bin/find", &actions, nullptr, argv, environ) == 0) ::waitpid(pid, &status, 0);
  });
  ::posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return took;
}

// The search as the user meets it: "指定場所を探す" clicked on the toolbar, the folder chosen in the chooser, up
// to the list showing the rows, against `find -printf` over the same tree.
void BM_ToolbarSearch(benchmark::State& state) {
  const std::string root = Tree();
  const window_bench::ToolbarWindow window;
  bench_main::Found rows;
  bool failed = false;
  bench_main::MeasureAlternately(
      state,
      [&] {
        const std::optional<double> took = window.Search(QByteArray::fromStdString(root));
        failed = failed || !took;
        rows.Add(window.Rows());
        return took.value_or(0.0);
      },
      [&] {
        const std::optional<double> took = FindPrintf(root);
        failed = failed || !took;
        return took.value_or(0.0);
      });
  if (failed) {
    state.SkipWithError("a search or its yardstick did not run");
    return;
  }
  if (rows.Fewest() != rows.Most()) state.SkipWithError(("the searches listed " + rows.Text() + " rows").c_str());
  bench_main::SetRatioGoal(state, "time", 1.1);
  bench_main::CountWork(state, "rows", rows.Fewest());
}
BENCHMARK(BM_ToolbarSearch)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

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
  bench_main::SetGoal(state, "time", 0.050);
}
BENCHMARK(BM_StopLatency)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FlatFolder(benchmark::State& state) {
  const std::string large = Flat(100000);
  const std::string small = Flat(50000);
  const std::shared_ptr<Window1> window = Window1::Instance();
  std::size_t rows = SIZE_MAX;
  bench_main::MeasureAlternately(
      state, [&] { return SearchSeconds(window, large, rows); }, [&] { return SearchSeconds(window, small, rows); });
  bench_main::SetRatioGoal(state, "time", 3.5);
  bench_main::CountWork(state, "rows", static_cast<double>(rows));
}
BENCHMARK(BM_FlatFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_LinksToOneFolder(benchmark::State& state) {
  const std::string plain = SharedTree(false);
  const std::string linked = SharedTree(true);
  const std::shared_ptr<Window1> window = Window1::Instance();
  std::size_t rows = SIZE_MAX;
  bench_main::MeasureAlternately(
      state, [&] { return SearchSeconds(window, linked, rows); }, [&] { return SearchSeconds(window, plain, rows); });
  bench_main::SetRatioGoal(state, "time", 1.2);
  bench_main::CountWork(state, "rows", static_cast<double>(rows));
}
BENCHMARK(BM_LinksToOneFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return window_bench::MainWithShippedCatalogue(argc, argv); }
